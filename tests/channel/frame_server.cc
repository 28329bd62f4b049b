/*
 * A test listener on a local socket path. The constructor binds and listens, then optionally
 * starts serve() on its own thread, which accepts up to `max_connections` connections and passes
 * each to the handler. The free functions read and write the length-prefixed frames the tests
 * exchange with the client under test.
 */
#include "tests/channel/frame_server.h"

#include <cstdint>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

FrameServer::FrameServer(const std::string& path, Handler handler, int max_connections, int backlog)
    : handler_(std::move(handler)) {
  listen_fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un addr;
  memset(&addr, 0, sizeof(addr));
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof(addr.sun_path)) throw std::runtime_error("socket path too long: " + path);
  memcpy(addr.sun_path, path.data(), path.size());
  // A stale socket file from an earlier run would make bind fail.
  unlink(path.c_str());
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
      listen(listen_fd_, backlog) != 0)
    throw std::runtime_error("cannot listen on " + path + ": " + strerror(errno));
  if (handler_) thread_ = std::thread([this, max_connections] { serve(max_connections); });
}

FrameServer::~FrameServer() {
  // Set before joining so serve() leaves within one 50 ms poll, unless a handler is still running.
  stop_ = true;
  join();
  close(listen_fd_);
}

void FrameServer::join() {
  if (thread_.joinable()) thread_.join();
}

bool FrameServer::connection_pending() const {
  struct pollfd p = {listen_fd_, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

void FrameServer::serve(int max_connections) {
  // Only accepted and handled connections count toward the limit; polls that time out and failed
  // accepts do not.
  for (int served = 0; served < max_connections && !stop_;) {
    // Short polls so that a test whose client never comes still ends.
    struct pollfd p = {listen_fd_, POLLIN, 0};
    if (poll(&p, 1, 50) != 1) continue;
    int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    handler_(fd);
    close(fd);
    ++served;
  }
}

bool write_all(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool read_exact(int fd, std::string* out, size_t count) {
  out->assign(count, '\0');
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, &(*out)[done], count - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string frame(const std::string& payload) {
  uint32_t length = static_cast<uint32_t>(payload.size());
  // The length is copied in host byte order, e.g. 17 for "{\"action\":\"help\"}".
  return std::string(reinterpret_cast<const char*>(&length), 4) + payload;
}

bool read_frame(int fd, std::string* payload) {
  std::string header;
  if (!read_exact(fd, &header, 4)) return false;
  uint32_t length;
  memcpy(&length, header.data(), 4);
  // A zero length yields an empty payload and true.
  return read_exact(fd, payload, length);
}

std::string read_to_end(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}
