#pragma once
#include <sys/time.h>

enum class SockWaitFor { kRead, kWrite };

// Waits until `fd` is ready for reading or writing, at most `timeout`.
// 1 ready, 0 timed out, -1 the wait failed (an interrupted wait included).
int sock_wait_ready(int fd, SockWaitFor what, const struct timeval& timeout);
