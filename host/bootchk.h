#pragma once
#include <cstddef>

constexpr size_t kHostPathSize = 4096;

// Chooses the lua path and the sig path: the root path, or the data path
// when ".bootchk" in the data path sets "luadata" / "sigdata" (JSON true,
// or a number whose integer part is 1). Both buffers hold kHostPathSize.
void bootchk_read(const char* data_path, const char* name, const char* root_path, char* lua_path,
                  char* sig_path);
