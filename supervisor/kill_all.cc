/*
 * Clears each child's pid, then kills processes by configured name.
 */
#include "supervisor/kill_all.h"

#include "supervisor/run_command.h"

void kill_all(watch_state* state) {
  for (int i = 0; i < state->proc_count && i < kWatchMaxProcs; ++i) {
    state->procs[i].pid = 0;
    kill_by_name(state->procs[i].name);
  }
}
