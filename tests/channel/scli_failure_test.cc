// Requests that fail before or while connecting: the error text, and that
// no connection reaches the listener when the words are refused.
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "channel/scli.h"
#include "tests/channel/frame_server.h"
#include "tests/channel/words.h"
#include "tests/support/temp_dir.h"

namespace {

// With has_text false the request must leave `err` null; otherwise `err` must equal the text in
// err.
struct RefusedCase {
  const char* name;
  std::vector<std::string> words;
  bool has_text;
  std::string err;
};

// Four words, or a third word that is not JSON, are refused locally; an array as the only word is
// refused without any message.
const RefusedCase kRefused[] = {
    {"NoWords", {}, true, expected_usage()},
    {"FourWords", {"sys", "set", "{}", "more"}, true, expected_usage()},
    {"ArrayWordWithoutText", {"[1,2]"}, false, ""},
    {"ThirdWordNotJson", {"sys", "set", "not json"}, true, "failed to json parse"},
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedWords : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedWords, FailWithoutConnecting) {
  const RefusedCase& c = GetParam();
  TempDir dir;
  // No handler, so any connection the client makes stays in the backlog, where connection_pending
  // sees it.
  FrameServer listener(dir.file(".__scli"), nullptr);
  Words w(c.words);
  char* reply = nullptr;
  char* err = nullptr;
  EXPECT_EQ(scli_request(dir.path().c_str(), w.count(), w.argv(), &reply, &err), -1);
  EXPECT_EQ(reply, nullptr);
  if (c.has_text) {
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(std::string(err), c.err);
  } else {
    EXPECT_EQ(err, nullptr);
  }
  // free of a null pointer does nothing, so this also holds for the case without text.
  free(err);
  // Proves the refusal happened before any connect reached the listener.
  EXPECT_FALSE(listener.connection_pending());
}

INSTANTIATE_TEST_SUITE_P(Words, RefusedWords, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

std::string request_error(const std::string& dir, std::vector<std::string> words) {
  Words w(std::move(words));
  char* reply = nullptr;
  char* err = nullptr;
  int rc = scli_request(dir.c_str(), w.count(), w.argv(), &reply, &err);
  std::string text = err ? err : "<none>";
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(reply, nullptr);
  free(reply);
  free(err);
  return text;
}

// The client looks for ".__scli" inside the given directory, which here does not exist.
TEST(Connect, NoSocketFile) {
  TempDir dir;
  EXPECT_EQ(request_error(dir.path(), {"sys", "show"}),
            "Failed to connect path " + dir.path() + "/.__scli, err is No such file or directory");
}

// A socket bound but never listening leaves the file in place, so connect fails with "Connection
// refused" instead of a missing file.
TEST(Connect, SocketFileWithoutListener) {
  TempDir dir;
  std::string path = dir.file(".__scli");
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  EXPECT_EQ(request_error(dir.path(), {"help"}), "Failed to connect path " + path + ", err is Connection refused");
  close(fd);
}

// The directory plus "/.__scli" is longer than a Linux socket address can hold, yet the message
// must still show the full path.
TEST(Connect, ErrorNamesTheWholePathNotTheCutAddress) {
  TempDir dir;
  std::string long_dir = dir.path() + "/" + std::string(120, 'n');
  EXPECT_EQ(request_error(long_dir, {"help"}),
            "Failed to connect path " + long_dir + "/.__scli, err is No such file or directory");
}

// The server goes away before it reads anything; the request is far bigger
// than the socket buffer, so the client is still writing when that happens.
// SIGPIPE stays at its default here: a signal would end the test binary.
TEST(BrokenPipe, IsAWriteErrorAndTheProcessLivesOn) {
  // The test binary survives only when the client's write avoids SIGPIPE and reports Broken pipe
  // instead.
  signal(SIGPIPE, SIG_DFL);
  TempDir dir;
  // The handler returns at once, so the server closes the connection unread.
  FrameServer server(dir.file(".__scli"), [](int fd) {});
  // About 1 MiB of payload, far more than a socket buffer, so the write is still going on when the
  // peer closes.
  std::string big = "{\"data\":\"" + std::string(1 << 20, 'z') + "\"}";
  EXPECT_EQ(request_error(dir.path(), {big}), "[local_sock_write] sock error(Broken pipe)");
}

}  // namespace
