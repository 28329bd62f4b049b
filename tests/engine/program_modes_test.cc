// The real program started through its "ut" link (and other names) from
// another working directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>
#include <string>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// An agent that reports what the "ut" mode gives it: its root path, the
// working directory, every argument with its type, and the log level.
const char kReportingAgent[] = R"(
function lcmd_init() end
function lcmd_runmsg() end
function lcmd_unittest(...)
  local probe = package.loadlib(")" LOG_PROBE_MODULE R"(", "luaopen_log_probe")()
  local parts = {}
  for i = 1, select("#", ...) do
    local a = select(i, ...)
    parts[#parts + 1] = type(a) .. ":" .. a
  end
  print("rootpath=" .. rootpath)
  print("cwd=" .. lfs.currentdir())
  print("args=" .. table.concat(parts, ","))
  print("level=" .. probe.level())
end
)";

// A daemon agent that reports the paths its boot call receives and ends
// the process right there.
const char kBootReportingAgent[] = R"(
function lcmd_init() end
function lcmd_runmsg() end
function lcmd_boot(tmp_path, data_path)
  print("boot tmp=" .. tostring(tmp_path) .. " data=" .. tostring(data_path) .. " root=" .. rootpath)
  os.exit(0)
end
)";

class ProgramModesTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = fs::canonical(dir_.path()).string();
    bin_ = base_ + "/prog/bin";
    caller_ = base_ + "/caller";
    fs::create_directories(bin_);
    fs::create_directories(caller_);
    install_program(bin_);
  }

  // Starts the program file through `link` with argv[0] as given, from
  // the caller's directory.
  RunResult run(const std::string& link, std::vector<std::string> argv) {
    RunOptions opt;
    opt.cwd = caller_;
    opt.timeout_seconds = 20;
    return run_program(bin_ + "/" + link, argv, opt);
  }

  static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }

  TempDir dir_;
  std::string base_, bin_, caller_;
};

TEST_F(ProgramModesTest, UtLinkWithDebugGetsItsArgumentsAsStringsAndLevelInfo) {
  write_file(bin_ + "/init.lua", kReportingAgent);
  RunResult r = run("ut", {"../prog/bin/ut", "-d", "case1"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "rootpath=" + bin_ + "\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "cwd=" + bin_ + "\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "args=string:-d,string:case1\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "level=info\n")) << r.out;
}

TEST_F(ProgramModesTest, OptionsAfterTheFirstOperandAreOnlyArguments) {
  write_file(bin_ + "/init.lua", kReportingAgent);
  RunResult r = run("ut", {bin_ + "/ut", "case1", "-d"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "args=string:case1,string:-d\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "level=fatal\n")) << r.out;
}

TEST_F(ProgramModesTest, MSwallowsItsArgumentAndChangesNothing) {
  write_file(bin_ + "/init.lua", kReportingAgent);
  RunResult r = run("ut", {bin_ + "/ut", "-m", "-d"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "args=string:-m,string:-d\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "level=fatal\n")) << r.out;
}

// Started through the search path argv[0] has no directory part, so the
// program stays where it was started and loads the agent found there.
TEST_F(ProgramModesTest, BareNameStaysInTheCallersDirectory) {
  write_file(caller_ + "/init.lua", kReportingAgent);
  RunResult r = run("ut", {"ut"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "rootpath=" + caller_ + "\n")) << r.out;
}

TEST_F(ProgramModesTest, ExampleAgentPassesItsOwnUnitTests) {
  install_example_agent(bin_);
  RunResult r = run("ut", {bin_ + "/ut", "case1"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " passed, 0 failed\n")) << r.out;
  EXPECT_TRUE(contains(r.out, "ut args: case1\n")) << r.out;
}

TEST_F(ProgramModesTest, MissingUnittestFunctionIsLoggedAndExitsZero) {
  write_file(bin_ + "/init.lua", "function lcmd_init() end\nfunction lcmd_runmsg() end\n");
  RunResult r = run("ut", {bin_ + "/ut"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "][fatal][app_lcmd_unittest]: pcall lcmd_unittest failed :")) << r.out;
}

TEST_F(ProgramModesTest, RaisingUnittestFunctionIsLoggedWithItsErrorAndExitsZero) {
  write_file(bin_ + "/init.lua",
             "function lcmd_init() end\nfunction lcmd_runmsg() end\n"
             "function lcmd_unittest(a) error('broken ' .. a) end\n");
  RunResult r = run("ut", {bin_ + "/ut", "case7"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "pcall lcmd_unittest failed :[string \"init.lua\"]:3: broken case7\n"))
      << r.out;
}

TEST_F(ProgramModesTest, NoScriptIsReportedAndNothingRuns) {
  RunResult r = run("ut", {bin_ + "/ut"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "][fatal][app_lcmd_unittest]: ")) << r.out;
  EXPECT_TRUE(contains(r.out, bin_)) << r.out;
}

// An engine the host refuses is never asked to run its tests.
TEST_F(ProgramModesTest, RefusedEngineDoesNotRunItsTests) {
  write_file(bin_ + "/init.lua",
             "function lcmd_init() end\nfunction lcmd_unittest() print('ran tests') end\n");
  RunResult r = run("ut", {bin_ + "/ut"});
  EXPECT_EQ(r.exit_status, 0) << r.out;
  EXPECT_FALSE(contains(r.out, "ran tests")) << r.out;
  EXPECT_TRUE(contains(r.out, "][fatal][app_lcmd_unittest]: ")) << r.out;
}

// The name is compared exactly: "UT" is the daemon, which here finds its
// pid lock held and ends at once.
TEST_F(ProgramModesTest, ModeNameIsCaseSensitive) {
  write_file(bin_ + "/init.lua", kReportingAgent);
  fs::create_symlink("brisel-dpi-inner", bin_ + "/UT");
  std::string tmp = base_ + "/tmp";
  fs::create_directories(tmp);
  int lock = open((tmp + "/app_b01_run.pid").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
  RunResult r = run("UT", {bin_ + "/UT", "-T", tmp, "-D", tmp});
  close(lock);
  EXPECT_EQ(r.exit_status, 129) << r.out;
  EXPECT_TRUE(contains(r.out, "already in use for " + tmp + "/app_b01_run.pid")) << r.out;
  EXPECT_FALSE(contains(r.out, "rootpath=")) << r.out;
}

// Relative -T/-D name directories of the caller; the default data path
// "../data/" is the program's sibling directory.
TEST_F(ProgramModesTest, DaemonPathsRelativeToCallerAndDefaultToProgram) {
  write_file(bin_ + "/init.lua", kBootReportingAgent);
  fs::create_directories(caller_ + "/t");
  fs::create_directories(caller_ + "/d");
  fs::create_directories(base_ + "/prog/data");

  RunResult given = run("brisel-dpi-inner", {"../prog/bin/brisel-dpi-inner", "-T", "t", "-D", "d/"});
  EXPECT_EQ(given.exit_status, 0) << given.out;
  EXPECT_TRUE(contains(given.out, "boot tmp=" + caller_ + "/t data=" + caller_ + "/d root=" + bin_ + "\n"))
      << given.out;

  RunResult dflt = run("brisel-dpi-inner", {"../prog/bin/brisel-dpi-inner", "-T", "t"});
  EXPECT_EQ(dflt.exit_status, 0) << dflt.out;
  EXPECT_TRUE(contains(dflt.out, "data=" + base_ + "/prog/data root=")) << dflt.out;

  fs::remove(base_ + "/prog/data");
  RunResult none = run("brisel-dpi-inner", {"../prog/bin/brisel-dpi-inner", "-T", "t", "-D", "gone"});
  EXPECT_EQ(none.exit_status, 0) << none.out;
  EXPECT_TRUE(contains(none.out, "data=nil root=")) << none.out;
}

}  // namespace
