#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

// A local stream listener on a path, for the channel tests. With a handler
// it serves connections on a thread of its own: each accepted descriptor
// goes to the handler, which owns it until it returns (the server then
// closes it). Without a handler it only listens.
class FrameServer {
 public:
  using Handler = std::function<void(int fd)>;

  FrameServer(const std::string& path, Handler handler, int max_connections = 1, int backlog = 16);
  ~FrameServer();
  FrameServer(const FrameServer&) = delete;
  FrameServer& operator=(const FrameServer&) = delete;

  int listen_fd() const { return listen_fd_; }
  // True when a connection waits in the backlog (nobody accepted it).
  bool connection_pending() const;
  // Waits for the serving thread to finish its connections.
  void join();

 private:
  void serve(int max_connections);

  int listen_fd_ = -1;
  Handler handler_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Blocking helpers on a descriptor in blocking mode.
bool write_all(int fd, const std::string& bytes);
bool read_exact(int fd, std::string* out, size_t count);
// A frame as the agent writes it: 32-bit host-order length, then the text.
std::string frame(const std::string& payload);
// Reads one frame's payload; false if the peer went away first.
bool read_frame(int fd, std::string* payload);
// Everything until the peer closes.
std::string read_to_end(int fd);
