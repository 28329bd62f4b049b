// The real program started as "zizi" against a listener held by the test:
// what it prints, and that it always exits with 0.
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

#include "tests/channel/frame_server.h"
#include "tests/channel/words.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace {

// Installs the program into bin_ and keeps tmp_ for the -T option. The program is handed tmp_
// unresolved, but the connect error it prints carries the realpath-resolved directory. For that
// reason the expected text and the listener's socket are built from tmp_path_.
class ZiziMode : public ::testing::Test {
 protected:
  void SetUp() override {
    install_program(bin_.path());
    char resolved[PATH_MAX];
    ASSERT_NE(realpath(tmp_.path().c_str(), resolved), nullptr);
    tmp_path_ = resolved;
  }

  // Builds argv as prefix, program, "-T", tmp dir, then the words. With a prefix,
  // /usr/bin/faketime is executed and starts the program itself. The prefix supplies argv[0] in
  // that case.
  RunResult zizi(const std::vector<std::string>& words, const std::vector<std::string>& prefix = {}) {
    std::string program = bin_.file("zizi");
    std::vector<std::string> argv = prefix;
    argv.push_back(program);
    argv.push_back("-T");
    argv.push_back(tmp_.path());
    argv.insert(argv.end(), words.begin(), words.end());
    std::string path = prefix.empty() ? program : "/usr/bin/faketime";
    return run_program(path, argv);
  }

  std::string socket_path() const { return tmp_path_ + "/.__scli"; }

  TempDir bin_;
  TempDir tmp_;
  std::string tmp_path_;
};

struct PrintCase {
  const char* name;
  std::string reply;
  std::string printed;
};

// A JSON reply is printed again with tab indentation and a final newline, and arrays stay on one
// line as "[1, 2]". A reply that is not JSON, including an empty one, prints nothing.
const PrintCase kPrints[] = {
    {"JsonIsFormattedWithTabs", R"({"code":0,"data":{"name":"wan","up":true},"list":[1,2]})",
     "{\n\t\"code\":\t0,\n\t\"data\":\t{\n\t\t\"name\":\t\"wan\",\n\t\t\"up\":\ttrue\n\t},\n\t\"list\":\t[1, 2]\n}\n"},
    {"NotJsonPrintsNothing", "plain text", ""},
    {"EmptyReplyPrintsNothing", "", ""},
};

void PrintTo(const PrintCase& c, std::ostream* os) { *os << c.name; }

class ZiziPrints : public ZiziMode, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(ZiziPrints, Reply) {
  const PrintCase& c = GetParam();
  std::string request;
  // The handler runs on the server's thread, so request is written and read under mu. It is read
  // only after join.
  std::mutex mu;
  FrameServer server(socket_path(), [&](int fd) {
    std::string payload;
    if (read_frame(fd, &payload)) write_all(fd, frame(c.reply));
    std::lock_guard<std::mutex> lock(mu);
    request = payload;
  });
  RunResult r = zizi({"sys", "show"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, c.printed);
  server.join();
  std::lock_guard<std::mutex> lock(mu);
  // The words "sys show" become an object with action before subtype, joined by ", ".
  EXPECT_EQ(request, R"({"action":"show", "subtype":"sys"})");
}

INSTANTIATE_TEST_SUITE_P(Zizi, ZiziPrints, ::testing::ValuesIn(kPrints),
                         [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

TEST_F(ZiziMode, NoAgentPrintsTheConnectError) {
  RunResult r = zizi({"sys", "show"});
  EXPECT_EQ(r.exit_status, 0);
  // With no listener at the socket path, the connect error goes to stdout and the exit status is
  // still 0.
  EXPECT_EQ(r.out, "Failed to connect path " + socket_path() + ", err is No such file or directory\n");
}

TEST_F(ZiziMode, NoWordsPrintsUsage) {
  RunResult r = zizi({});
  EXPECT_EQ(r.exit_status, 0);
  // The usage text is followed by one more newline.
  EXPECT_EQ(r.out, std::string(expected_usage()) + "\n");
}

TEST_F(ZiziMode, FailureWithoutTextPrintsNothing) {
  // The listener has no handler. A single word "[1]" fails without error text, and no connection
  // is left pending at the listener.
  FrameServer listener(socket_path(), nullptr);
  RunResult r = zizi({"[1]"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(listener.connection_pending());
}

// The three words together are larger than the socket buffer, so the
// client is still writing when the agent closes without reading.
TEST_F(ZiziMode, AgentClosingBeforeReadingIsReportedNotFatal) {
  FrameServer server(socket_path(), [](int fd) {});
  // Three words of about 128000 bytes each keep the client writing after the agent has closed.
  std::string big(128000, 'b');
  RunResult r = zizi({big, big, "{\"x\":\"" + big + "\"}"});
  // term_signal 0 shows that SIGPIPE did not kill the program; the broken pipe comes back as
  // printed text.
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "[local_sock_write] sock error(Broken pipe)\n");
}

// The agent accepts and never answers: the client gives up after its
// 180-second wait, run here at sixty times speed.
TEST_F(ZiziMode, SilentAgentEndsAfterTheReadWait) {
#ifdef BRISEL_SANITIZED_BUILD
  GTEST_SKIP() << "faketime's LD_PRELOAD cannot run in front of the sanitizer runtime";
#endif
  // Holds the connection until the client closes it.
  FrameServer server(socket_path(), [](int fd) { read_to_end(fd); });
  // "+0 x60" makes the clock run sixty times faster, so the 180-second read wait takes about three
  // real seconds. timed_out false shows the run ended before the runner's own limit.
  RunResult r = zizi({"sys", "show"}, {"faketime", "-f", "+0 x60"});
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "[stream_read] failed to read ready, ret(0)\n");
}

}  // namespace
