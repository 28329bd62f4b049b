#include "supervisor/check_alive.h"

#include <cstdio>
#include <pthread.h>
#include <unistd.h>

#include "supervisor/event_log.h"
#include "supervisor/run_command.h"

namespace {

constexpr unsigned kSweepSeconds = 120;
constexpr unsigned kMissLimit = 2;  // killed at the third missed sweep

void kill_stale(watch_state* state, watch_proc& proc) {
  char line[8192];
  snprintf(line, sizeof(line), "%s is not alive, and we will kill it.\n", proc.name);
  event_log_write(state->run_fd, line);
  // The flag is raised before the kill: the main thread may reap the exit
  // as soon as the signal lands, and must see it as the watch's own kill.
  proc.killed = 1;
  kill_by_name(proc.name);
  proc.miss_count = 0;
}

bool any_watched(const watch_state& state) {
  for (int i = 0; i < state.proc_count && i < kWatchMaxProcs; ++i)
    if (state.procs[i].alive_path[0] != '\0') return true;
  return false;
}

}  // namespace

void check_alive_sweep(watch_state* state) {
  for (int i = 0; i < state->proc_count && i <= 3; ++i) {
    watch_proc& proc = state->procs[i];
    if (proc.pid <= 0 || proc.alive_path[0] == '\0') continue;
    if (access(proc.alive_path, F_OK) == 0) {
      unlink(proc.alive_path);
      proc.miss_count = 0;
      continue;
    }
    proc.miss_count += 1;
    if (proc.miss_count > kMissLimit) kill_stale(state, proc);
  }
}

void* check_alive(void* arg) {
  watch_state* state = static_cast<watch_state*>(arg);
  for (;;) {
    sleep(kSweepSeconds);
    check_alive_sweep(state);
  }
  return nullptr;
}

void start_check_alive(watch_state* state) {
  if (!any_watched(*state)) return;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, check_alive, state) != 0) {
    event_log_write(state->run_fd, "create pthread check_alive failed\n");
    return;
  }
  pthread_detach(thread);
}
