#pragma once
#include <pthread.h>

// Starts a detached worker thread that builds its own engine from the
// saved lua path, boots it and passes `message` (a malloc'ed copy whose
// ownership passes to the worker) to that engine's lcmd_runmsg.
// Returns the new thread's handle, or 0 when no thread was started (the
// copy is then freed).
pthread_t lcmd_run_thread(char* message);
