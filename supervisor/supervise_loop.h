#pragma once
#include "supervisor/watch_state.h"

// Launches every program and restarts them as they end. Returns only when
// the supervisor is to end: a failed first launch, or a failed boot with
// no boot-check file left to remove.
void supervise_loop(watch_state* state);

// Waits for children and restarts them one by one. Returns 0 when
// everything is to be launched again (update or restore exits), -1 on a
// failed boot or an error. `last_code` receives every normal exit status.
int reap_loop(watch_state* state, int* last_code);
