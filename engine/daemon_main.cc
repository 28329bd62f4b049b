#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include "engine/daemon.h"
#include "engine/log.h"
#include "engine/modes.h"
#include "engine/stop_signal.h"
#include "host/main_engine.h"

namespace {

constexpr int kInitFailurePauseSeconds = 10;
constexpr int kLoopStartAttempts = 3;

// Starts the loop thread with the stop signals blocked, so that they are
// always handled on the main thread.
bool start_loop_thread() {
  sigset_t stop, saved;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &stop, &saved);
  pthread_t tid;
  int rc = pthread_create(&tid, nullptr, app_lcmd_loop, nullptr);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (rc != 0) return false;
  pthread_detach(tid);
  return true;
}

// Without its loop thread the agent cannot run. A failed thread start is a
// lack of resources, not a broken script, so after a few tries the daemon
// ends with the normal code and the supervisor starts it afresh.
void start_loop_or_exit() {
  for (int attempt = 1; attempt <= kLoopStartAttempts; ++attempt) {
    if (start_loop_thread()) return;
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
