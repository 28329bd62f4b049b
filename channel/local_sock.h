#pragma once
#include <sys/time.h>

// Connects a local stream socket to `path` (cut at 107 characters in the
// address) and makes it non-blocking. A listener whose backlog is full
// makes connect wait; that wait ends after `timeout`. Returns the
// descriptor, or -1 with "failed to create sock, ..." or
// "Failed to connect path ..." in *errmsg.
int local_sock_connect(const char* path, char** errmsg, const struct timeval& timeout);

// Writes one request frame: the text's length as a 32-bit integer in host
// byte order, then the text without its NUL. Each wait for room is bounded
// by `timeout`. A peer that has gone away is an error, never a signal.
int local_sock_write(int fd, const char* text, char** errmsg, const struct timeval& timeout);
