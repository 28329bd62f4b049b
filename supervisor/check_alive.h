#pragma once
#include "supervisor/watch_state.h"

// Body of the liveness thread (argument: the watch_state). Every 120
// seconds it deletes the alive file of each running watched program and
// kills a program whose file was missing at three sweeps in a row.
void* check_alive(void* arg);

// One sweep over the table, as check_alive runs it.
void check_alive_sweep(watch_state* state);

// Starts the detached liveness thread when a program is watched; a
// failure is noted in the event log and the supervisor goes on without it.
void start_check_alive(watch_state* state);
