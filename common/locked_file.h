#pragma once
#include <cstddef>

// Creates (mode 0644) or opens `path`, marks it close-on-exec, takes an
// exclusive non-blocking flock, truncates it and writes `len` bytes of
// `data`. Returns the descriptor, which keeps the lock while it stays
// open, or -1 after printing why on standard output.
int open_locked_file(const char* path, const char* data, size_t len);
