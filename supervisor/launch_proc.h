#pragma once
#include "supervisor/watch_state.h"

// Argument vector of a started program: 16 slots of 256 bytes and a
// null-terminated pointer array.
constexpr int kArgSlots = 16;
constexpr int kArgSlotSize = 256;

struct proc_args {
  char path[2 * kWatchPathSize];  // the file that is executed
  char slots[kArgSlots][kArgSlotSize];
  char* argv[kArgSlots];
};

// Fills `args` for entry `index` with restart code `code` (0: no "-r"):
// path, ["-r" code], ["-d"], ["-A" alive], ["-T" tmp "-D" data].
void build_proc_args(const watch_state& state, int index, int code, proc_args* args);

// Starts entry `index` with restart code `code`; stores and returns the
// child's pid, or -1 when fork failed.
int launch_proc(watch_state* state, int index, int code);
