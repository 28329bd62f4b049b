#include "engine/stop_signal.h"

#include <csignal>
#include <cstring>

std::atomic<int> stop_signal{0};
std::atomic<int> stop_grace_seconds{0};

void on_stop_signal(int signo) {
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
