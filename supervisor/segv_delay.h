#pragma once
#include "supervisor/watch_state.h"

// Counts one more crash by SIGSEGV (over all programs, never reset) and
// returns the delay before its restart: 60, 660, 1260, then 7200 seconds.
int segv_delay(watch_state* state);
