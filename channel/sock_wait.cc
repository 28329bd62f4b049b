#include "channel/sock_wait.h"

#include <climits>
#include <poll.h>

namespace {

// Whole milliseconds, rounded up so that a short wait never becomes a
// busy poll, and kept within poll()'s int.
int timeout_ms(const struct timeval& tv) {
  if (tv.tv_sec < 0 || tv.tv_usec < 0) return 0;
  long long ms = static_cast<long long>(tv.tv_sec) * 1000 + (tv.tv_usec + 999) / 1000;
  return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

}  // namespace

int sock_wait_ready(int fd, SockWaitFor what, const struct timeval& timeout) {
  // poll() rather than select(): an fd_set holds only descriptors below
  // FD_SETSIZE, and a busy daemon or a script with many sockets open can
  // hand us a higher one. Error and hang-up count as ready, as they do for
  // select(); the read or write that follows reports what happened.
  struct pollfd p = {fd, static_cast<short>(what == SockWaitFor::kRead ? POLLIN : POLLOUT), 0};
  int rc = poll(&p, 1, timeout_ms(timeout));
  if (rc <= 0) return rc < 0 ? -1 : 0;
  if (p.revents == 0 || (p.revents & POLLNVAL) != 0) return -1;
  return 1;
}
