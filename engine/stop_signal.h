#pragma once
#include <atomic>
#include <csignal>
#include <pthread.h>

// Stop-signal state: written only by the signal handler, read by the main
// thread. Lock-free so that the handler may write it.
extern std::atomic<int> stop_signal;
extern std::atomic<int> stop_grace_seconds;
static_assert(std::atomic<int>::is_always_lock_free, "stop state must be lock-free");

// SIGPIPE ignored; SIGUSR1/SIGTERM to on_stop_signal without SA_RESTART so
// the main thread's wait returns with EINTR; SIGINT left at its default.
void install_signal_handlers();
void on_stop_signal(int signo);

// Blocks SIGTERM and SIGUSR1 on the calling thread. `saved` receives the
// previous mask; `wait_mask`, when given, that mask with both unblocked,
// for a pselect that a stop signal should interrupt.
void stop_signals_block(sigset_t* saved, sigset_t* wait_mask);

// Creates a detached thread with the stop signals blocked, so that they
// are always handled on the main thread. pthread_create's result.
int thread_create_detached(pthread_t* tid, void* (*body)(void*), void* arg);
