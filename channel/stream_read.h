#pragma once
#include <cstddef>
#include <sys/time.h>

// Reads exactly `count` bytes from the non-blocking `fd` into `buf`. Each
// wait for data is bounded by `timeout`; a peer that closes early is
// "read sock is closed".
int stream_read(int fd, char** errmsg, const struct timeval& timeout, void* buf, size_t count);

// Reads one reply frame (32-bit length in host byte order, then that many
// bytes) and hands it over in *reply as a NUL-terminated heap string.
int stream_read_message(int fd, char** reply, char** errmsg, const struct timeval& timeout);
