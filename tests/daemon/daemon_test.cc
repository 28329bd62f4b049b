// The daemon as a real process: pid lock, health check, stop signals,
// exit statuses, and the command channel served by the example agent.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "tests/daemon/daemon_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds on the monotonic clock, for the tests that bound how long the daemon takes to
// end.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// An agent whose main loop never serves the channel.
const char kDeafAgent[] = R"(
local socket = require("socket.core")
function lcmd_boot() end
function lcmd_init() return true end
function lcmd_runmsg() end
function lcmd_loop() while true do socket.sleep(1000) end end
)";

// An agent that starts serving only after `delay` seconds of its loop.
std::string late_agent(int delay) {
  // The agent reads a frame made of a native-endian four-byte length followed by that many bytes.
  // It answers every request with a two-byte "{}" frame.
  return "local unix = require('socket.unix')\n"
         "local socket = require('socket.core')\n"
         "local tmp\n"
         "function lcmd_boot(t) tmp = t end\n"
         "function lcmd_init() return true end\n"
         "function lcmd_runmsg() end\n"
         "function lcmd_loop()\n"
         "  socket.sleep(" + std::to_string(delay) + ")\n"
         "  local s = unix.stream(); s:bind(tmp .. '/.__scli'); s:listen(4)\n"
         "  while true do\n"
         "    local c = s:accept()\n"
         "    local n = string.unpack('=I4', c:receive(4)); c:receive(n)\n"
         "    c:send(string.pack('=I4', 2) .. '{}'); c:close()\n"
         "  end\n"
         "end\n";
}

class DaemonTest : public ::testing::Test {
 protected:
  DaemonDirs dirs;
  Background daemon;

  // kill with a negative pid signals the daemon's whole process group, so anything it started dies
  // with it; wait_program then reaps it.
  void TearDown() override {
    if (daemon.pid > 0) {
      kill(-daemon.pid, SIGKILL);
      wait_program(daemon, 10);
    }
  }
  void use_example_agent() { install_example_agent(dirs.bin); }
  void use_agent(const std::string& script) { write_file(dirs.bin + "/init.lua", script); }
  // Waits up to 20 seconds for the agent's socket file to appear, the sign that its loop is
  // serving.
  bool channel_up() {
    return wait_until(20, [&] { return file_exists(dirs.channel()); });
  }
};

TEST_F(DaemonTest, SecondDaemonRefusedAndPidFileHoldsPid) {
  use_example_agent();
  // -r 7 is the restart code that the later "sys show" reply must report as ret_code.
  daemon = start_daemon(dirs, {"-r", "7"});
  ASSERT_TRUE(channel_up());

  // The second daemon uses the same pid file in tmp and must fail to lock it. It exits with 129
  // and leaves the first daemon's pid in place.
  RunResult second = run_program(dirs.program(), dirs.args(), {});
  EXPECT_EQ(second.exit_status, 129);
  EXPECT_NE(second.out.find("already in use for " + dirs.pid_file()), std::string::npos) << second.out;
  EXPECT_EQ(read_file(dirs.pid_file()), std::to_string(daemon.pid));

  // The agent learnt the restart code and answers "zizi sys show".
  RunResult show = run_zizi(dirs, {"sys", "show"});
  EXPECT_EQ(show.exit_status, 0);
  EXPECT_NE(show.out.find("\"pid\":\t" + std::to_string(daemon.pid)), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("\"ret_code\":\t7"), std::string::npos) << show.out;
}

TEST_F(DaemonTest, SigtermSendsExitAndEndsWith15AtOnce) {
  use_example_agent();
  daemon = start_daemon(dirs, {});
  ASSERT_TRUE(channel_up());
  auto start = Clock::now();
  kill(daemon.pid, SIGTERM);
  RunResult r = wait_program(daemon, 20);
  EXPECT_EQ(r.exit_status, 15);
  // The 5-second bound shows that SIGTERM does not wait out any grace time.
  EXPECT_LT(seconds_since(start), 5.0);
  EXPECT_NE(r.out.find("agent: exit requested"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[fatal][main_fini]: exit with signal 15"), std::string::npos) << r.out;
}

TEST_F(DaemonTest, SigintEndsAtOnceWithoutExitMessage) {
  use_example_agent();
  daemon = start_daemon(dirs, {});
  ASSERT_TRUE(channel_up());
  kill(daemon.pid, SIGINT);
  RunResult r = wait_program(daemon, 20);
  // The process ends by the signal itself, so the result carries a signal rather than an exit
  // status.
  EXPECT_EQ(r.term_signal, SIGINT);
  EXPECT_EQ(r.out.find("agent: exit requested"), std::string::npos) << r.out;
}

TEST_F(DaemonTest, SigtermDuringUsr1GraceEndsThePauseWithStatus10) {
  use_example_agent();
  daemon = start_daemon(dirs, {});
  ASSERT_TRUE(channel_up());
  auto start = Clock::now();
  kill(daemon.pid, SIGUSR1);
  // The agent removes its socket when its loop ends on "exit".
  ASSERT_TRUE(wait_until(20, [&] { return !file_exists(dirs.channel()); }));
  // The loop has already ended by now. SIGTERM cuts the pause short, yet the status stays 10, not
  // 15.
  kill(daemon.pid, SIGTERM);
  RunResult r = wait_program(daemon, 40);
  EXPECT_EQ(r.exit_status, 10);
  EXPECT_LT(seconds_since(start), 20.0);
  EXPECT_NE(r.out.find("exit main loop"), std::string::npos) << r.out;
}

TEST_F(DaemonTest, Sigusr1EndsWith10AfterTheGraceTime) {
  if (!faketime_usable()) GTEST_SKIP() << "needs faketime for the 30-second grace time";
  use_example_agent();
  // At 60 times speed, the 30-second grace time passes in about half a real second, well inside
  // the 30-second wait.
  daemon = start_daemon(dirs, {}, 60);
  ASSERT_TRUE(channel_up());
  kill(daemon.pid, SIGUSR1);
  RunResult r = wait_program(daemon, 30);
  EXPECT_EQ(r.exit_status, 10);
  EXPECT_NE(r.out.find("agent: exit requested"), std::string::npos) << r.out;
  // The loop thread had the grace time to wind down.
  EXPECT_NE(r.out.find("[fatal][app_lcmd_loop]: exit main loop"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("exit with signal 10"), std::string::npos) << r.out;
}

TEST_F(DaemonTest, InitFailureEndsWith129) {
  // lcmd_init returning a string instead of true counts as failure, and the string appears in the
  // fatal message.
  use_agent("function lcmd_boot() end\nfunction lcmd_init() return 'no config' end\nfunction lcmd_runmsg() end\n");
  if (!faketime_usable()) GTEST_SKIP() << "needs faketime for the 10-second pause";
  // At 60 times speed, the 10-second pause takes about a sixth of a real second.
  daemon = start_daemon(dirs, {"-d"}, 60);
  RunResult r = wait_program(daemon, 30);
  EXPECT_EQ(r.exit_status, 129);
  EXPECT_NE(r.out.find("[fatal][app_lcmd_init]: lcmd_init return failed :no config"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("[error][main]: failed to init lua engine"), std::string::npos) << r.out;
}

TEST_F(DaemonTest, BlockedLoopEndsWith128AfterFourProbes) {
  if (!faketime_usable()) GTEST_SKIP() << "needs faketime for the 60-second cycles";
  use_agent(kDeafAgent);
  std::string alive = dirs.root.file("alive");
  // Each 60-second health cycle takes about one real second here. Four failed probes in a row end
  // the daemon with 128, so no fifth count is logged.
  daemon = start_daemon(dirs, {"-d", "-A", alive}, 60);
  RunResult r = wait_program(daemon, 60);
  EXPECT_EQ(r.exit_status, 128) << r.out;
  for (int i = 1; i <= 4; ++i)
    EXPECT_NE(r.out.find("[error][health_check]: lua engine block errcnt " + std::to_string(i)),
              std::string::npos)
        << r.out;
  EXPECT_NE(r.out.find("lua engine block larger than 3 times, will restart"), std::string::npos);
  EXPECT_EQ(r.out.find("errcnt 5"), std::string::npos);
  EXPECT_TRUE(file_exists(alive));  // renewed whether or not the probe succeeds
}

TEST_F(DaemonTest, ThreeFailedProbesThenSuccessResetsTheCount) {
  if (!faketime_usable()) GTEST_SKIP() << "needs faketime for the 60-second cycles";
  // The agent binds at 210 daemon seconds, about 3.5 real seconds. So the probes at 60, 120 and
  // 180 fail, and the one at 240 finds the socket.
  use_agent(late_agent(210));  // probes at 60, 120, 180 fail; 240 succeeds
  daemon = start_daemon(dirs, {"-d"}, 60);
  ASSERT_TRUE(wait_until(30, [&] { return file_exists(dirs.channel()); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // ~90 s of daemon time
  // By now about 300 daemon seconds have passed, beyond the successful probe at 240, so the reset
  // message must already be in the output.
  kill(daemon.pid, SIGTERM);
  RunResult r = wait_program(daemon, 30);
  EXPECT_EQ(r.exit_status, 15) << r.out;
  EXPECT_NE(r.out.find("errcnt 3"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("[error][health_check]: reset continuous errcnt to zero"), std::string::npos) << r.out;
  // The successful probe stopped the count at three, so the limit that ends the daemon is never
  // reached.
  EXPECT_EQ(r.out.find("errcnt 4"), std::string::npos) << r.out;
}

TEST_F(DaemonTest, NoAliveFileWithoutOption) {
  if (!faketime_usable()) GTEST_SKIP() << "needs faketime for the 60-second cycles";
  use_example_agent();
  // No -A option is given, so no alive file may appear in the root directory.
  daemon = start_daemon(dirs, {"-d"}, 60);
  ASSERT_TRUE(channel_up());
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // two cycles
  kill(daemon.pid, SIGTERM);
  RunResult r = wait_program(daemon, 30);
  EXPECT_EQ(r.exit_status, 15);
  EXPECT_EQ(r.out.find("errcnt"), std::string::npos) << r.out;  // probes answered
  EXPECT_FALSE(file_exists(dirs.root.file("alive")));
}

}  // namespace
