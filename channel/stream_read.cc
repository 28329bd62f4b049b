/*
 * Reads from a non-blocking socket until an exact byte count is met, waiting with sock_wait_ready
 * whenever no data is pending; stream_read_message uses it twice, first for the length word and
 * then for the body.
 */
#include "channel/stream_read.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

#include "channel/errmsg.h"
#include "channel/owned.h"
#include "channel/sock_wait.h"

int stream_read(int fd, char** errmsg, const struct timeval& timeout, void* buf, size_t count) {
  char* out = static_cast<char*>(buf);
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, out + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0) {
      set_errmsg(errmsg, "read sock is closed");
      return -1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      int ready = sock_wait_ready(fd, SockWaitFor::kRead, timeout);
      if (ready == 1) continue;
      // ready is 0 after a timeout and -1 after a failed or interrupted wait, so the text shows
      // which one happened.
      set_errmsg_format(errmsg, "[%s] failed to read ready, ret(%d)", "stream_read", ready);
      return -1;
    }
    char err[128];
    set_errmsg_format(errmsg, "[%s] sock error(%s)", "stream_read", errno_text(errno, err, sizeof(err)));
    return -1;
  }
  return 0;
}

int stream_read_message(int fd, char** reply, char** errmsg, const struct timeval& timeout) {
  uint32_t length = 0;
  if (stream_read(fd, errmsg, timeout, &length, sizeof(length)) != 0) return -1;
  // One extra byte for the NUL: a length of 5 allocates 6, and a length of 0 allocates 1 and
  // yields an empty string.
  MallocText text(static_cast<char*>(malloc(static_cast<size_t>(length) + 1)));
  if (!text) {
    set_errmsg(errmsg, "malloc failed");
    return -1;
  }
  if (stream_read(fd, errmsg, timeout, text.get(), length) != 0) return -1;
  text.get()[length] = '\0';
  *reply = text.release();
  return 0;
}
