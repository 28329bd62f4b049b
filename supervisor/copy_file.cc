/*
 * Copies one file to another in 1024-byte blocks, retrying reads and writes interrupted by a
 * signal.
 */
#include "supervisor/copy_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

bool write_all(int fd, const char* data, ssize_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, static_cast<size_t>(len));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, since looping on it would never end.
    if (n <= 0) return false;
    data += n;
    len -= n;
  }
  return true;
}

int copy_blocks(int in, int out) {
  char block[1024];
  for (;;) {
    ssize_t n = read(in, block, sizeof(block));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    if (!write_all(out, block, n)) return -1;
  }
}

}  // namespace

int copy_file(const char* src, const char* dst) {
  int in = open(src, O_RDONLY | O_CLOEXEC);
  int out = open(dst, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700);
  // Both opens are tried before either is checked, so whichever succeeded is closed below.
  int result = -1;
  if (in < 0 || out < 0)
    printf("Failed to read or write, in, %d, out, %d\n", in, out);
  else
    result = copy_blocks(in, out);
  if (in >= 0) close(in);
  if (out >= 0) close(out);
  return result;
}
