#include "channel/local_sock.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "channel/errmsg.h"
#include "channel/owned.h"
#include "channel/sock_wait.h"

namespace {

// The address keeps at least one NUL at the end of its path field.
constexpr size_t kMaxAddressPath = sizeof(sockaddr_un::sun_path) - 1;

void fill_address(const char* path, sockaddr_un* addr) {
  memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  strncpy(addr->sun_path, path, kMaxAddressPath);
}

void add_nonblock(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

int local_sock_connect(const char* path, char** errmsg, const struct timeval& timeout) {
  char err[128];
  // Close-on-exec: the daemon runs shell commands from other threads, and
  // a child must not keep the agent's end of a request open.
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) {
    set_errmsg_format(errmsg, "failed to create sock, %s. path(%s)", errno_text(errno, err, sizeof(err)),
                      path);
    return -1;
  }
  // A blocking local connect waits while the listener's backlog is full;
  // the send timeout bounds that wait, so an agent that stopped accepting
  // cannot hold the caller for ever.
  setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));

  sockaddr_un addr;
  fill_address(path, &addr);
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    set_errmsg_format(errmsg, "Failed to connect path %s, err is %s", path,
                      errno_text(errno, err, sizeof(err)));
    return -1;
  }
  add_nonblock(fd.get());
  return fd.release();
}

int local_sock_write(int fd, const char* text, char** errmsg, const struct timeval& timeout) {
  size_t length = strlen(text);
  MallocText frame(static_cast<char*>(malloc(length + 4)));
  if (!frame) {
    set_errmsg(errmsg, "malloc failed");
    return -1;
  }
  uint32_t header = static_cast<uint32_t>(length);
  memcpy(frame.get(), &header, 4);
  memcpy(frame.get() + 4, text, length);

  size_t total = length + 4;
  size_t done = 0;
  while (done < total) {
    // MSG_NOSIGNAL: a closed peer gives EPIPE instead of SIGPIPE, which
    // would end the process in the modes that leave SIGPIPE at its default.
    ssize_t n = send(fd, frame.get() + done, total - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
      int ready = sock_wait_ready(fd, SockWaitFor::kWrite, timeout);
      if (ready == 1) continue;
      set_errmsg_format(errmsg, "[%s] failed to write ready, ret(%d)", "local_sock_write", ready);
      return -1;
    }
    char err[128];
    set_errmsg_format(errmsg, "[%s] sock error(%s)", "local_sock_write", errno_text(errno, err, sizeof(err)));
    return -1;
  }
  return 0;
}
