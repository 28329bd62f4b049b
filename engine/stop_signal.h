#pragma once
#include <atomic>

// Stop-signal state: written only by the signal handler, read by the main
// thread. Lock-free so that the handler may write it.
extern std::atomic<int> stop_signal;
extern std::atomic<int> stop_grace_seconds;
static_assert(std::atomic<int>::is_always_lock_free, "stop state must be lock-free");

// SIGPIPE ignored; SIGUSR1/SIGTERM to on_stop_signal without SA_RESTART so
// the main thread's wait returns with EINTR; SIGINT left at its default.
void install_signal_handlers();
void on_stop_signal(int signo);
