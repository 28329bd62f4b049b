#include <unistd.h>

#include "engine/daemon.h"
#include "engine/log.h"
#include "engine/modes.h"
#include "engine/stop_signal.h"
#include "host/main_engine.h"

namespace {

constexpr int kInitFailurePauseSeconds = 10;
constexpr int kLoopStartAttempts = 3;

// Without its loop thread the agent cannot run. A failed thread start is a
// lack of resources, not a broken script, so after a few tries the daemon
// ends with the normal code and the supervisor starts it afresh.
void start_loop_or_exit() {
  for (int attempt = 1; attempt <= kLoopStartAttempts; ++attempt) {
    pthread_t tid;
    if (thread_create_detached(&tid, app_lcmd_loop, nullptr) == 0) return;
    log_write(LOG_FATAL, "main", "failed to start main loop thread, attempt %d", attempt);
    sleep(1);
  }
  daemon_exit(128);
}

}  // namespace

int run_daemon_mode(StartupSettings* settings) {
  install_signal_handlers();
  if (main_run_set(settings->tmp_path) != 0) {
    startup_free(settings);
    daemon_exit(129);
  }
  if (lcmd_init_all(settings->root_path, settings->tmp_path, settings->data_path, settings->debug) != 0) {
    log_write(LOG_ERROR, "main", "failed to init lua engine");
    startup_free(settings);
    sleep(kInitFailurePauseSeconds);
    daemon_exit(129);
  }
  startup_free_paths(settings);
  send_ret_code(settings->restart_code);
  start_loop_or_exit();
  int signo = health_check(settings->alive_file);
  main_fini(signo, stop_grace_seconds.load());
  daemon_exit(signo);
}
