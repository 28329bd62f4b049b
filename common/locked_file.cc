/*
 * Claims a file with an exclusive flock and rewrites its contents, so that only one process at a
 * time can hold it.
 */
#include "common/locked_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Writes all of `len` bytes; a short write is retried, EINTR too.
bool write_all(int fd, const char* data, size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0) {
      // An interrupted write has written nothing, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int open_locked_file(const char* path, const char* data, size_t len) {
  if (path == nullptr) {
    printf("NULL file name\n");
    return -1;
  }
  int fd = open(path, O_CREAT | O_RDWR, 0644);
  if (fd < 0) {
    printf("failed to open %s\n", path);
    return -1;
  }
  int flags = fcntl(fd, F_GETFD);
  if (flags < 0 || fcntl(fd, F_SETFD, flags | FD_CLOEXEC) < 0) {
    printf("FD_CLOEXEC failed for %s\n", path);
    close(fd);
    return -1;
  }
  // The file was opened without O_TRUNC and the lock is taken before truncating, so a second
  // caller fails here and leaves the holder's contents intact.
  if (flock(fd, LOCK_EX | LOCK_NB) < 0) {
    printf("already in use for %s\n", path);
    close(fd);
    return -1;
  }
  if (ftruncate(fd, 0) < 0) {
    printf("failed to truncate %s\n", path);
    close(fd);
    return -1;
  }
  if (len > 0 && !write_all(fd, data, len)) {
    printf("failed to write %s\n", path);
    close(fd);
    return -1;
  }
  fflush(stdout);
  return fd;
}
