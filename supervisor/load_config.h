#pragma once
#include "supervisor/watch_state.h"

// Reads the "__watch" section of the JSON file at `path` into the process
// table. 0 on success, -1 when the file is unusable or an entry is invalid.
int load_config(const char* path, watch_state* state);

// Longest usable names: each name and alive path must fit a 256-byte
// argument slot, also when programs are started from the data path.
constexpr int kWatchNameMax = 246;
constexpr int kWatchWatchedNameMax = 238;
