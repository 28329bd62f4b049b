// The supervisor's start-up, first launch and full relaunch, each run in
// its own mount and PID namespaces.
#include <gtest/gtest.h>

#include "tests/supervisor/watch_rig.h"

namespace {

using Lines = std::vector<std::string>;

// With "{}" the default brisel-dpi-inner is launched with no arguments, and the run file holds
// only the supervisor's directory.
TEST(WatchStartup, EmptyConfigStartsTheDefaultProgramWithoutRestartCode) {
  WatchRig rig;
  rig.write_config("{}");
  rig.add_program("brisel-dpi-inner", {"wait"});
  rig.start();
  ASSERT_TRUE(rig.wait_runs("brisel-dpi-inner", 1));
  EXPECT_EQ(rig.runs("brisel-dpi-inner"), Lines{"brisel-dpi-inner"});
  // The run file: the supervisor's directory and a line end, nothing else yet.
  EXPECT_EQ(rig.event_log(), rig.bin() + "\n");
}

// Starting with any argument adds -d to the launches. Only proga gets -A; progb's entry spells
// "Base" and gives excheck as the number 1, and it still runs, with -d alone.
TEST(WatchStartup, AnyArgumentGivesDebugAndOnlyWatchedProgramsGetAnAliveFile) {
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga","excheck":true},{"Base":"progb","excheck":1}]}})");
  rig.add_program("proga", {"wait"});
  rig.add_program("progb", {"wait"});
  rig.start({"anything"});
  ASSERT_TRUE(rig.wait_runs("proga", 1));
  ASSERT_TRUE(rig.wait_runs("progb", 1));
  EXPECT_EQ(rig.runs("proga"), Lines{"proga -d -A /tmp/.uci//proga.alive"});
  EXPECT_EQ(rig.runs("progb"), Lines{"progb -d"});
}

// The second supervisor finds the run file in use, prints both lines and exits with status 0; the
// run file and proga's single run stay as they were.
TEST(WatchStartup, SecondSupervisorIsRefusedAndTheFirstRunsOn) {
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga"}]}})");
  rig.add_program("proga", {"wait"});
  rig.start();
  ASSERT_TRUE(rig.wait_runs("proga", 1));
  RunResult second = rig.run_another();
  EXPECT_EQ(second.exit_status, 0);
  EXPECT_EQ(second.out,
            "already in use for /tmp/.uci/dpi-watch.run\nprocess(./dpi-watch) already run\n");
  EXPECT_EQ(rig.event_log(), rig.bin() + "\n");
  EXPECT_EQ(rig.runs("proga").size(), 1u);
}

// An empty file, broken JSON, an entry without base, and five entries each end start-up with
// "failed to init daemon" and exit status 0, and no run file is created.
TEST(WatchStartup, BadConfigEndsStartUp) {
  for (const char* config : {"", "[not json", R"({"__watch":{"processes":[{"excheck":true}]}})",
                             R"({"__watch":{"processes":[{"base":"a"},{"base":"b"},{"base":"c"},{"base":"d"},{"base":"e"}]}})"}) {
    WatchRig rig;
    rig.write_config(config);
    rig.start();
    RunResult r = rig.wait_exit();
    EXPECT_EQ(r.exit_status, 0) << config;
    EXPECT_NE(r.out.find("failed to init daemon\n"), std::string::npos) << config << r.out;
    EXPECT_FALSE(file_exists(rig.uci() + "/dpi-watch.run")) << config;
  }
}

// The leftover process, recorded as "./proga", ends with status 137, which is 128 plus signal 9.
// Only after that does the supervisor's own launch, recorded as "proga", follow.
TEST(WatchStartup, LeftoverOfTheSameNameIsKilledBeforeTheFirstLaunch) {
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga"}]}})");
  rig.add_program("proga", {"wait", "wait"});
  rig.start({}, 0, "proga");
  ASSERT_TRUE(rig.wait_runs("proga", 2));
  ASSERT_TRUE(wait_until(10, [&] { return file_exists(rig.root() + "/tmp/leftover.status"); }));
  EXPECT_EQ(read_file(rig.root() + "/tmp/leftover.status"), "137\n");  // SIGKILL
  EXPECT_EQ(rig.runs("proga"), (Lines{"./proga", "proga"}));
}

// A program that can't be executed is logged as code 129, the code a failed boot uses. The
// supervisor then ends with status 0 after "failed for normal boot".
TEST(WatchStartup, MissingProgramIsAFailedBootThatEndsTheSupervisor) {
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"nosuchprog"}]}})");
  rig.start();
  RunResult r = rig.wait_exit();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.out.find("failed to exec nosuchprog, error is No such file or directory\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("failed for normal boot, exit\n"), std::string::npos) << r.out;
  EXPECT_NE(rig.event_log().find(": nosuchprog exited normally with code(129)\n"), std::string::npos);
}

// A 160 exit from either program kills and relaunches both, each with -r 160. The killed programs'
// exits match no entry, hence "No such pid(", and only the two 160 exits are logged.
TEST(WatchStartup, RestoreExitKillsAndRestartsEveryProgram) {
  WatchRig rig;
  rig.write_config(R"({"__watch":{"processes":[{"base":"proga"},{"base":"progb"}]}})");
  rig.add_program("proga", {"wait", "exit 160", "wait"});
  rig.add_program("progb", {"exit 160", "wait", "wait"});
  rig.start();
  ASSERT_TRUE(rig.wait_runs("proga", 3));
  ASSERT_TRUE(rig.wait_runs("progb", 3));
  EXPECT_EQ(rig.runs("proga"), (Lines{"proga", "proga -r 160", "proga -r 160"}));
  EXPECT_EQ(rig.runs("progb"), (Lines{"progb", "progb -r 160", "progb -r 160"}));
  // The killed programs' exits belong to no entry any more.
  EXPECT_TRUE(rig.wait_output("No such pid("));
  EXPECT_EQ(count_of(rig.event_log(), "exited normally with code(160)\n"), 2u);
}

}  // namespace
