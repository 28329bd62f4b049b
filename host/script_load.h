#pragma once
#include <cstddef>
#include <memory>

struct lua_State;

// The agent script's bytes and chunk name ("psec" or "init.lua").
struct ScriptFile {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  const char* chunk_name = nullptr;
};

// Reads "psec" from `lua_path`, or "init.lua" when there is no "psec".
// Returns false when neither exists or the chosen one cannot be read whole.
bool script_file_read(const char* lua_path, ScriptFile* out);

// Sets the global rootpath, then loads and runs the script's main chunk
// (unsealing a sealed container first). 0 on success, -1 on failure.
int lcmd_load_file(lua_State* L, const char* lua_path);
