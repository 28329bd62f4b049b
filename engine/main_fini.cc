#include <unistd.h>

#include "engine/daemon.h"
#include "engine/log.h"
#include "host/main_engine.h"

void main_fini(int signo, int grace_seconds) {
  // The outcome is not examined: the daemon exits all the same.
  app_lcmd_runmsg("{\"subtype\":\"sys\", \"action\":\"exit\"}", nullptr, nullptr);
  // One sleep: a stop signal handled on this thread ends it early.
  if (grace_seconds != 0) sleep(static_cast<unsigned>(grace_seconds));
  if (signo != 0) {
    log_write(LOG_FATAL, "main_fini", "exit with signal %d", signo);
    daemon_exit(signo);
  }
}
