/*
 * Records stop requests from SIGTERM and SIGUSR1 in atomics that other threads poll, and keeps
 * those signals blocked on threads that must not take them.
 */
#include "engine/stop_signal.h"

#include <csignal>
#include <cstring>

std::atomic<int> stop_signal{0};
std::atomic<int> stop_grace_seconds{0};

void on_stop_signal(int signo) {
  // SIGUSR1 also sets a 30-second grace time; SIGTERM leaves it as it is.
  if (signo == SIGUSR1) {
    stop_signal.store(SIGUSR1);
    stop_grace_seconds.store(30);
  } else if (signo == SIGTERM) {
    stop_signal.store(SIGTERM);
  }
}

void install_signal_handlers() {
  signal(SIGPIPE, SIG_IGN);
  struct sigaction sa;
  memset(&sa, 0, sizeof(sa));
  sa.sa_handler = on_stop_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGUSR1, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGINT, SIG_DFL);
}

void stop_signals_block(sigset_t* saved, sigset_t* wait_mask) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &stop, saved);
  // Without wait_mask only the block is done; with it, wait_mask becomes the caller's old mask
  // minus the stop signals, for use with pselect.
  if (wait_mask == nullptr) return;
  *wait_mask = *saved;
  sigdelset(wait_mask, SIGTERM);
  sigdelset(wait_mask, SIGUSR1);
}

int thread_create_detached(pthread_t* tid, void* (*body)(void*), void* arg) {
  sigset_t saved;
  // The new thread inherits the blocked stop signals, so they are never delivered to it; the
  // caller's own mask is restored afterwards.
  stop_signals_block(&saved, nullptr);
  int rc = pthread_create(tid, nullptr, body, arg);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  if (rc == 0) pthread_detach(*tid);
  return rc;
}
