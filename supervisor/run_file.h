#pragma once
#include "supervisor/watch_state.h"

// Takes the run file `run_path` as the single-instance lock and event log:
// its content is the working directory and a line end. Sets `run_fd`.
// 0 on success, -1 (after printing why) when it cannot be taken.
int take_run_file(const char* argv0, watch_state* state);
