#include <sys/select.h>

#include "engine/daemon.h"
#include "engine/log.h"
#include "engine/stop_signal.h"
#include "host/main_engine.h"

namespace {

// One wait of `seconds` that a stop signal ends early. The signals are
// unblocked only inside pselect, so one that arrived since the health
// check returned ends the wait at once instead of being lost before it.
void grace_wait(int seconds) {
  sigset_t saved, wait_mask;
  stop_signals_block(&saved, &wait_mask);
  struct timespec wait = {seconds, 0};
  pselect(0, nullptr, nullptr, nullptr, &wait, &wait_mask);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace

void main_fini(int signo, int grace_seconds) {
  // The outcome is not examined: the daemon exits all the same.
  app_lcmd_runmsg("{\"subtype\":\"sys\", \"action\":\"exit\"}", nullptr, nullptr);
  // Meanwhile the agent winds down on the loop thread.
  if (grace_seconds != 0) grace_wait(grace_seconds);
  if (signo != 0) {
    log_write(LOG_FATAL, "main_fini", "exit with signal %d", signo);
    daemon_exit(signo);
  }
}
