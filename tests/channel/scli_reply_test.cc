// How replies come back from a real listener: whole, empty, not JSON, in
// pieces, cut short; and requests from many threads or on high descriptors.
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "channel/scli.h"
#include "tests/channel/frame_server.h"
#include "tests/channel/words.h"
#include "tests/support/temp_dir.h"

namespace {

using std::chrono::milliseconds;

struct Outcome {
  int rc = 0;
  std::string reply;  // "<none>" when no reply came back
  std::string err;    // "<none>" when no error text came back
};

Outcome request(const std::string& dir, std::vector<std::string> words) {
  Words w(std::move(words));
  char* reply = nullptr;
  char* err = nullptr;
  Outcome o;
  o.rc = scli_request(dir.c_str(), w.count(), w.argv(), &reply, &err);
  o.reply = reply ? reply : "<none>";
  o.err = err ? err : "<none>";
  free(reply);
  free(err);
  return o;
}

// The server reads the request, then sends these parts with a short pause
// between them, then closes.
struct ReplyCase {
  const char* name;
  std::vector<std::string> parts;
  int rc;
  std::string reply;
  std::string err;
};

const ReplyCase kReplies[] = {
    {"Json", {frame(R"({"ok":1})")}, 0, R"({"ok":1})", "<none>"},
    {"EmptyFrameIsEmptyString", {frame("")}, 0, "", "<none>"},
    {"NotJsonReturnedUnchanged", {frame("plain text")}, 0, "plain text", "<none>"},
    {"PiecesWithPausesAreJoined", {frame("abcdef").substr(0, 2), frame("abcdef").substr(2, 6), "ef"}, 0, "abcdef",
     "<none>"},
    {"CloseBeforeAnyReply", {}, -1, "<none>", "read sock is closed"},
    {"CloseInsideLength", {frame("abc").substr(0, 2)}, -1, "<none>", "read sock is closed"},
    {"CloseInsidePayload", {frame("abcdefghij").substr(0, 7)}, -1, "<none>", "read sock is closed"},
};

void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class Replies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Replies, AreHandedBackOrReported) {
  const ReplyCase& c = GetParam();
  TempDir dir;
  FrameServer server(dir.file(".__scli"), [&](int fd) {
    std::string payload;
    read_frame(fd, &payload);
    for (const auto& part : c.parts) {
      write_all(fd, part);
      std::this_thread::sleep_for(milliseconds(30));
    }
  });
  Outcome o = request(dir.path(), {"sys", "show"});
  EXPECT_EQ(o.rc, c.rc);
  EXPECT_EQ(o.reply, c.reply);
  EXPECT_EQ(o.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Reply, Replies, ::testing::ValuesIn(kReplies),
                         [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST(Request, WithoutReplyPointerReadsAndDropsTheReply) {
  TempDir dir;
  bool served = false;
  FrameServer server(dir.file(".__scli"), [&](int fd) {
    std::string payload;
    served = read_frame(fd, &payload) && write_all(fd, frame(R"({"dropped":true})"));
  });
  Words w({"help"});
  EXPECT_EQ(scli_request(dir.path().c_str(), w.count(), w.argv(), nullptr, nullptr), 0);
  server.join();
  EXPECT_TRUE(served);
}

TEST(Request, DirectoryPathLongerThanAddressIsCutAt107) {
  TempDir dir;
  std::string long_dir = dir.path() + "/" + std::string(100, 'd');
  std::string full = long_dir + "/.__scli";
  ASSERT_GT(full.size(), 107u);
  // The listener sits where the cut address points; the long directory
  // itself does not even exist.
  FrameServer server(full.substr(0, 107), [](int fd) {
    std::string payload;
    if (read_frame(fd, &payload)) write_all(fd, frame("cut:" + payload));
  });
  Outcome o = request(long_dir, {"help"});
  EXPECT_EQ(o.rc, 0) << o.err;
  EXPECT_EQ(o.reply, "cut:{\"action\":\"help\"}");
}

TEST(Request, ManyThreadsEachGetTheirOwnReply) {
  TempDir dir;
  constexpr int kThreads = 4, kEach = 10;
  FrameServer server(
      dir.file(".__scli"),
      [](int fd) {
        std::string payload;
        if (read_frame(fd, &payload)) write_all(fd, frame("echo " + payload));
      },
      kThreads * kEach);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        std::string action = "a" + std::to_string(t) + "_" + std::to_string(i);
        Outcome o = request(dir.path(), {action});
        if (o.rc != 0 || o.reply != "echo {\"action\":\"" + action + "\"}") ++mismatches[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

// A daemon or a script with many sockets open hands the client descriptors
// beyond what an fd_set can hold; waiting on them must still work.
TEST(Request, WaitsWorkOnDescriptorsAbove1024) {
  constexpr int kFill = 1100;
  rlimit lim;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
  if (lim.rlim_max != RLIM_INFINITY && lim.rlim_max < kFill + 64) GTEST_SKIP() << "descriptor limit too low";
  rlimit raised = lim;
  if (raised.rlim_cur != RLIM_INFINITY && raised.rlim_cur < kFill + 64) raised.rlim_cur = kFill + 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);

  TempDir dir;
  FrameServer server(dir.file(".__scli"), [](int fd) {
    std::string payload;
    read_frame(fd, &payload);
    // Late, so that the client has to wait for its reply.
    std::this_thread::sleep_for(milliseconds(100));
    write_all(fd, frame("late"));
  });
  std::vector<int> fillers;
  for (int i = 0; i < kFill; ++i) fillers.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_GT(fillers.back(), 1024);
  Outcome o = request(dir.path(), {"help"});
  for (int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &lim);
  EXPECT_EQ(o.rc, 0) << o.err;
  EXPECT_EQ(o.reply, "late");
}

}  // namespace
