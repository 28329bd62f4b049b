#pragma once
#include <pthread.h>

// The record of the worker threads that c.thread's run started and that
// have not ended yet. A worker's handle is only valid while the thread
// exists, so cancel and isalive act on a handle only while it is in the
// record, under the record's lock; a worker leaves the record as its very
// last step, under the same lock.

// Starts a worker with lcmd_run_thread (which takes over `message`) and
// records it before the worker can end. Returns its handle, or 0 when no
// thread was started.
pthread_t worker_registry_start(char* message);

// For the worker thread's body, called first thing on the worker thread:
// the thread leaves the record when it ends, whether it returns or is
// cancelled (a thread-specific value's destructor does it).
void worker_registry_remove_at_exit();

// Removes a handle from the record (no effect when absent). The host uses
// worker_registry_remove_at_exit instead; this is for callers that know
// the thread has ended.
void worker_registry_remove(pthread_t handle);

bool worker_registry_contains(pthread_t handle);

// True when `handle` is a recorded worker that can still be signalled.
bool worker_registry_isalive(pthread_t handle);

// Requests deferred cancellation of a recorded worker; does nothing for a
// handle that is not recorded.
void worker_registry_cancel(pthread_t handle);
