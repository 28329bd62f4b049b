// Single restarts after their delays, the crash back-off and the liveness
// kill. The 10..7200-second delays and 120-second sweeps of the unchanged
// program run under sped-up time.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <regex>
#include <unistd.h>

#include "tests/supervisor/watch_rig.h"

namespace {

using Lines = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

#ifdef BRISEL_SANITIZED
// Every test here runs the supervisor under faketime, so sanitized builds skip them; otherwise the
// macro expands to nothing.
#define SKIP_WITHOUT_FAKETIME() GTEST_SKIP() << "sped-up time (faketime preload) does not mix with sanitizers"
#else
#define SKIP_WITHOUT_FAKETIME() (void)0
#endif

// proga exits with 0, 128 and 180 before waiting. Each normal exit restarts only proga after 10
// seconds, with -r only for nonzero codes, and progb keeps its single run.
TEST(WatchRestart, NormalExitsRestartAloneAfterTenSeconds) {
  SKIP_WITHOUT_FAKETIME();
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga"},{"base":"progb"}]}})");
  rig.add_program("proga", {"exit 0", "exit 128", "exit 180", "wait"});
  rig.add_program("progb", {"wait"});
  auto start = Clock::now();
  rig.start({}, 60);
  ASSERT_TRUE(rig.wait_runs("proga", 4));
  // Three 10-second delays at 60 times the speed: at least half a second.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(450));
  EXPECT_EQ(rig.runs("proga"), (Lines{"proga", "proga", "proga -r 128", "proga -r 180"}));
  EXPECT_EQ(rig.runs("progb"), Lines{"progb"});
  EXPECT_EQ(count_of(rig.output(), "Will restart normal prog after 10 secs\n"), 3u);
}

// At 1200x the 7200-second wait takes 6 real seconds. Four segv exits from two programs draw on
// one shared count, so the delays run 60, 660, 1260, 7200 whichever program crashed.
TEST(WatchRestart, SegvBackOffIsSharedByAllPrograms) {
  SKIP_WITHOUT_FAKETIME();
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga"},{"base":"progb"}]}})");
  rig.add_program("proga", {"signal 11", "signal 11", "wait"});
  rig.add_program("progb", {"signal 11", "signal 11", "wait"});
  const int speed = 1200;
  rig.start({}, speed);
  ASSERT_TRUE(rig.wait_output("after 7200 secs", 30));
  ASSERT_TRUE(rig.wait_runs("proga", 3, 30));
  ASSERT_TRUE(rig.wait_runs("progb", 3, 30));
  std::regex delay_line(R"(Will restart (\w+) prog after (\d+) secs)");
  std::vector<int> delays;
  std::string out = rig.output();
  // Collects every restart-delay line in output order; a restart of any other kind fails the
  // "segv" check.
  for (std::sregex_iterator it(out.begin(), out.end(), delay_line), end; it != end; ++it) {
    EXPECT_EQ((*it)[1], "segv");
    delays.push_back(std::stoi((*it)[2]));
  }
  EXPECT_EQ(delays, (std::vector<int>{60, 660, 1260, 7200}));
  // The restarted runs carry the signal number, 11, as their restart code.
  EXPECT_EQ(rig.runs("proga")[1], "proga -r 11");
  EXPECT_EQ(rig.runs("progb")[2], "progb -r 11");
  EXPECT_EQ(count_of(rig.event_log(), "killed by signal(11)\n"), 4u);
}

// At 600x the second segv delay of 660 seconds lasts about 1.1 real seconds between proga's second
// and third runs. The 900 ms floor shows the wait is really slept, and the 8 s ceiling leaves room
// for slow machines.
TEST(WatchRestart, SegvWaitsAreReallyTaken) {
  SKIP_WITHOUT_FAKETIME();
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga"}]}})");
  rig.add_program("proga", {"signal 11", "signal 11", "wait"});
  const int speed = 600;  // 60 s -> 0.1 s, 660 s -> 1.1 s
  rig.start({}, speed);
  ASSERT_TRUE(rig.wait_runs("proga", 2));
  auto second = Clock::now();
  ASSERT_TRUE(rig.wait_runs("proga", 3));
  auto gap = Clock::now() - second;
  EXPECT_GE(gap, std::chrono::milliseconds(900));
  EXPECT_LE(gap, std::chrono::seconds(8));
}

// Only excheck programs get -A and are checked. proga never renews its file and is killed with
// SIGKILL, then relaunched with -r 199; progb renews and is left alone; progc hangs but is never
// checked. The event log names neither progb nor progc.
TEST(WatchLiveness, StaleProgramIsKilledAndRestartedWith199) {
  SKIP_WITHOUT_FAKETIME();
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga","excheck":true},)"
                   R"({"base":"progb","excheck":true},{"base":"progc"}]}})");
  rig.add_program("proga", {"wait", "wait"});   // never renews its file
  rig.add_program("progb", {"alive"});          // renews every 60 seconds
  rig.add_program("progc", {"wait"});           // hangs, but is not watched
  // The "-debug" argument adds -d to every launch.
  rig.start({"-debug"}, 60);
  // Killed at the third sweep: 360 seconds, 6 s at this speed.
  ASSERT_TRUE(rig.wait_runs("proga", 2, 30));
  EXPECT_EQ(rig.runs("proga"), (Lines{"proga -d -A /tmp/.uci//proga.alive",
                                      "proga -r 199 -d -A /tmp/.uci//proga.alive"}));
  EXPECT_EQ(rig.runs("progb"), Lines{"progb -d -A /tmp/.uci//progb.alive"});
  EXPECT_EQ(rig.runs("progc"), Lines{"progc -d"});
  std::string log = rig.event_log();
  EXPECT_EQ(count_of(log, "proga is not alive, and we will kill it.\n"), 1u) << log;
  EXPECT_EQ(count_of(log, ": proga killed by signal(9)\n"), 1u) << log;
  EXPECT_EQ(count_of(log, "progb"), 0u) << log;
  EXPECT_EQ(count_of(log, "progc"), 0u) << log;
}

// Host pids of the processes running the file `exe`.
std::vector<pid_t> pids_running(const std::string& exe) {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return pids;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = atoi(entry->d_name);
    if (pid <= 0) continue;
    char target[4096];
    std::string link = "/proc/" + std::string(entry->d_name) + "/exe";
    ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == exe) pids.push_back(pid);
  }
  closedir(proc);
  return pids;
}

// Kills proga from outside twelve times, each time after its next run and process appear. Every
// relaunch carries -r 9. The event log must hold the directory line plus one complete line per
// kill, even while the liveness thread is working for progb.
TEST(WatchRestart, RepeatedOutsideKillsKeepRestartingAndTheLogWellFormed) {
  SKIP_WITHOUT_FAKETIME();
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga"},{"base":"progb","excheck":true}]}})");
  rig.add_program("proga", {});
  rig.add_program("progb", {"alive"});  // keeps the liveness thread busy meanwhile
  rig.start({}, 60);
  const size_t kills = 12;
  for (size_t i = 1; i <= kills; ++i) {
    ASSERT_TRUE(rig.wait_runs("proga", i));
    std::vector<pid_t> pids;
    // pids is set inside the lambda; retries for up to 10 seconds until some process runs proga,
    // and every one found is killed.
    ASSERT_TRUE(wait_until(10, [&] { return !(pids = pids_running(rig.bin() + "/proga")).empty(); }));
    for (pid_t pid : pids) kill(pid, SIGKILL);
  }
  ASSERT_TRUE(rig.wait_runs("proga", kills + 1));
  Lines runs = rig.runs("proga");
  EXPECT_EQ(runs.front(), "proga");
  for (size_t i = 1; i < runs.size(); ++i) EXPECT_EQ(runs[i], "proga -r 9");
  Lines log = split_lines(rig.event_log());
  ASSERT_EQ(log.size(), kills + 1);
  EXPECT_EQ(log[0], rig.bin());
  std::regex line(R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}: proga killed by signal\(9\))");
  for (size_t i = 1; i < log.size(); ++i) EXPECT_TRUE(std::regex_match(log[i], line)) << log[i];
}

}  // namespace
