// The socket steps under a request, with short time limits so that the
// waits can be seen to end.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "channel/local_sock.h"
#include "channel/sock_wait.h"
#include "channel/stream_read.h"
#include "tests/channel/frame_server.h"
#include "tests/support/temp_dir.h"

namespace {

// Every wait below uses this 200 ms limit (0 s, 200000 µs), so a wait that runs out ends each test
// quickly.
constexpr timeval kShort = {0, 200000};

// A connected local stream socket pair. Only the client end is non-blocking, as the calls under
// test receive it. The destructor closes each end that is still 0 or more, so a test that closes
// an end early must set it to -1.
struct Pair {
  int client = -1, server = -1;
  Pair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
      client = fds[0];
      server = fds[1];
      // The server end is left blocking, so the helpers that write or read on it in these tests
      // work on a plain blocking socket.
      fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
    }
  }
  ~Pair() {
    if (client >= 0) close(client);
    if (server >= 0) close(server);
  }
};

std::string take(char* err) {
  std::string text = err ? err : "<none>";
  free(err);
  return text;
}

// The server end never writes, so the wait for readability runs out after kShort and reports
// ret(0).
TEST(StreamRead, SilentPeerEndsInReadReadyZero) {
  Pair p;
  char buf[4];
  char* err = nullptr;
  EXPECT_EQ(stream_read(p.client, &err, kShort, buf, sizeof(buf)), -1);
  EXPECT_EQ(take(err), "[stream_read] failed to read ready, ret(0)");
}

// With a length of 0 the call returns 0 at once, with no error text, although the peer never
// writes.
TEST(StreamRead, ZeroBytesNeedNoPeer) {
  Pair p;
  char* err = nullptr;
  EXPECT_EQ(stream_read(p.client, &err, kShort, nullptr, 0), 0);
  EXPECT_EQ(err, nullptr);
}

TEST(StreamRead, BadDescriptorIsASockError) {
  char buf[4];
  char* err = nullptr;
  // Descriptor -1 makes the call fail with the system's EBADF text under the "sock error" form.
  EXPECT_EQ(stream_read(-1, &err, kShort, buf, sizeof(buf)), -1);
  EXPECT_EQ(take(err), "[stream_read] sock error(Bad file descriptor)");
}

TEST(StreamReadMessage, ReplyIsNulTerminatedCopy) {
  Pair p;
  ASSERT_TRUE(write_all(p.server, frame("hello")));
  char* reply = nullptr;
  char* err = nullptr;
  ASSERT_EQ(stream_read_message(p.client, &reply, &err, kShort), 0);
  EXPECT_EQ(take(reply), "hello");
  EXPECT_EQ(err, nullptr);
}

TEST(LocalSockWrite, PeerThatNeverReadsEndsInWriteReadyZero) {
  Pair p;
  // 4 << 20 is 4194304 bytes, more than the pair's buffers hold. The non-blocking write fills them
  // and then the wait for writability times out.
  std::string big(4 << 20, 'w');
  char* err = nullptr;
  EXPECT_EQ(local_sock_write(p.client, big.c_str(), &err, kShort), -1);
  EXPECT_EQ(take(err), "[local_sock_write] failed to write ready, ret(0)");
}

TEST(LocalSockWrite, ClosedPeerIsBrokenPipeNotASignal) {
  // SIGPIPE is set back to its default, so a raised signal would kill the test process. Passing
  // shows the call reports EPIPE as text instead.
  signal(SIGPIPE, SIG_DFL);
  Pair p;
  close(p.server);
  p.server = -1;
  char* err = nullptr;
  EXPECT_EQ(local_sock_write(p.client, "{}", &err, kShort), -1);
  EXPECT_EQ(take(err), "[local_sock_write] sock error(Broken pipe)");
}

TEST(LocalSockWrite, FrameIsLengthThenTextWithoutNul) {
  Pair p;
  char* err = nullptr;
  ASSERT_EQ(local_sock_write(p.client, "abc", &err, kShort), 0);
  close(p.client);
  p.client = -1;
  // Closing the client gives the server end end-of-file, so read_to_end returns exactly what was
  // written: the frame of "abc" with no trailing NUL.
  EXPECT_EQ(read_to_end(p.server), frame("abc"));
}

// A listener that stopped accepting has a full backlog; a blocking local
// connect would wait for room for ever.
TEST(LocalSockConnect, FullBacklogEndsAfterTheTimeLimit) {
  TempDir dir;
  std::string path = dir.file(".__scli");
  // No handler and a backlog of 0: the listener never accepts, so connections pile up in its
  // queue.
  FrameServer listener(path, nullptr, 0, /*backlog=*/0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
  std::vector<int> queued;
  // Up to 64 non-blocking connects. The first that fails must fail with EAGAIN, meaning the queue
  // is full. The failed descriptor is still kept in queued, so it is closed at the end.
  for (int i = 0; i < 64; ++i) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    queued.push_back(fd);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
      ASSERT_EQ(errno, EAGAIN);
      break;
    }
  }
  // If all 64 connects went through, the queue never filled and the time limit below would not be
  // exercised.
  ASSERT_LT(queued.size(), 64u) << "backlog never filled";
  char* err = nullptr;
  EXPECT_EQ(local_sock_connect(path.c_str(), &err, kShort), -1);
  EXPECT_EQ(take(err), "Failed to connect path " + path + ", err is Resource temporarily unavailable");
  for (int fd : queued) close(fd);
}

TEST(LocalSockConnect, DescriptorIsNonBlocking) {
  TempDir dir;
  std::string path = dir.file(".__scli");
  FrameServer listener(path, nullptr);
  char* err = nullptr;
  int fd = local_sock_connect(path.c_str(), &err, kShort);
  ASSERT_GE(fd, 0) << take(err);
  // Both non-blocking mode and close-on-exec must be set on the returned descriptor.
  EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
  close(fd);
}

TEST(SockWaitReady, ReportsReadyTimeoutAndFailure) {
  Pair p;
  // A fresh pair can be written at once (1). Nothing is there to read, so a 1 ms wait gives 0.
  // After one byte is written, the socket is readable (1).
  EXPECT_EQ(sock_wait_ready(p.client, SockWaitFor::kWrite, kShort), 1);
  EXPECT_EQ(sock_wait_ready(p.client, SockWaitFor::kRead, {0, 1000}), 0);
  ASSERT_TRUE(write_all(p.server, "x"));
  EXPECT_EQ(sock_wait_ready(p.client, SockWaitFor::kRead, kShort), 1);
  // dup then close yields a descriptor number that is now closed, so the wait fails with -1 rather
  // than timing out.
  int closed = dup(p.client);
  close(closed);
  EXPECT_EQ(sock_wait_ready(closed, SockWaitFor::kRead, kShort), -1);
}

}  // namespace
