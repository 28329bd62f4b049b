#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/select.h>

#include "engine/daemon.h"
#include "engine/log.h"
#include "engine/stop_signal.h"
#include "host/main_engine.h"

namespace {

constexpr int kProbeSeconds = 60;
constexpr int kMaxProbeFailures = 3;

// Waits the full cycle. The stop signals stay blocked on this thread
// except inside pselect, so one that arrives while a cycle works is
// delivered at the next wait and ends it at once. Returns the recorded
// stop signal, or 0 when the wait ran out.
int wait_cycle(const sigset_t* wait_mask) {
  for (;;) {
    int signo = stop_signal.load();
    if (signo != 0) return signo;
    struct timespec wait = {kProbeSeconds, 0};
    int rc = pselect(0, nullptr, nullptr, nullptr, &wait, wait_mask);
    if (rc == 0) return 0;
    if (rc < 0 && errno == EINTR && stop_signal.load() != 0) return stop_signal.load();
    // Woken early for another reason: wait again.
  }
}

// Probes the agent through the command channel.
bool probe_agent() {
  return app_lcmd_runmsg("{\"subtype\":\"sys\", \"action\":\"collect_memory\"}", nullptr, nullptr) >= 0;
}

}  // namespace

int update_alive_file(const char* path) {
  FILE* f = fopen(path, "w");
  if (f == nullptr) {
    log_write(LOG_ERROR, "update_alive_file", "update alive file %s failed", path);
    return -1;
  }
  fclose(f);
  return 0;
}

int health_check(const char* alive_file) {
  sigset_t saved, wait_mask;
  stop_signals_block(&saved, &wait_mask);

  int errcnt = 0;
  int signo;
  while ((signo = wait_cycle(&wait_mask)) == 0) {
    if (alive_file != nullptr) update_alive_file(alive_file);
    if (!probe_agent()) {
      ++errcnt;
      log_write(LOG_ERROR, "health_check", "lua engine block errcnt %d", errcnt);
      if (errcnt > kMaxProbeFailures) {
        log_write(LOG_ERROR, "health_check", "lua engine block larger than 3 times, will restart");
        daemon_exit(128);
      }
    } else if (errcnt != 0) {
      log_write(LOG_ERROR, "health_check", "reset continuous errcnt to zero");
      errcnt = 0;
    }
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return signo;
}
