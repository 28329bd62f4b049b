// Process search over /proc against processes the test starts: copies of
// the shell under a name of their own, with known arguments, each waiting
// on a sleep (the trailing ":" keeps the shell from exec'ing it).
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "modules/sys/proc_find.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"
#include "tests/sys/lua_test_state.h"

namespace {

class ProcFind : public ::testing::Test {
 protected:
  void SetUp() override {
    name_ = "bsys-sleep-" + std::to_string(getpid());
    program_ = dir_.file(name_);
    std::filesystem::copy_file("/bin/sh", program_);
    first_ = start({program_, "-c", "sleep 30; :", "marker-A"});
    second_ = start({program_, "-c", "sleep 31; :", "marker-B"});
  }
  void TearDown() override {
    for (Background* child : {&first_, &second_}) {
      kill(-child->pid, SIGKILL);  // the shell and its sleep
      wait_program(*child, 10);
    }
  }

  Background start(const std::vector<std::string>& argv) {
    std::string arg = argv.back();
    Background child = start_program(program_, argv, dir_.file("out" + arg));
    // The child is visible under its own command line only after exec.
    EXPECT_TRUE(wait_until(10, [&] { return proc_find_pid(name_.c_str(), arg.c_str()) == child.pid; }));
    return child;
  }

  // Which of the two children /proc lists first.
  pid_t first_in_proc() const {
    DIR* proc = opendir("/proc");
    pid_t found = -1;
    while (const dirent* e = readdir(proc)) {
      pid_t pid = atoi(e->d_name);
      if (pid == first_.pid || pid == second_.pid) {
        found = pid;
        break;
      }
    }
    closedir(proc);
    return found;
  }

  TempDir dir_;
  std::string name_;
  std::string program_;
  Background first_;
  Background second_;
};

TEST_F(ProcFind, PatternSelectsByArguments) {
  const char* name = name_.c_str();
  EXPECT_EQ(proc_find_pid(name, "marker-A"), first_.pid);
  EXPECT_EQ(proc_find_pid(name, "marker-B"), second_.pid);
  // The arguments are joined with one blank after each.
  EXPECT_EQ(proc_find_pid(name, "-c sleep 30; : marker-A "), first_.pid);
  EXPECT_EQ(proc_find_pid(name, "31; : marker-B"), second_.pid);
  EXPECT_EQ(proc_find_pid(name, "marker-A  "), -1);
  EXPECT_EQ(proc_find_pid(name, "marker-C"), -1);
  // The command itself is not part of the searched text.
  EXPECT_EQ(proc_find_pid(name, name), -1);
}

TEST_F(ProcFind, NameAloneOrEmptyPatternGivesTheFirstInProc) {
  pid_t expected = first_in_proc();
  EXPECT_EQ(proc_find_pid(name_.c_str(), nullptr), expected);
  EXPECT_EQ(proc_find_pid(name_.c_str(), ""), expected);
}

TEST_F(ProcFind, NameMustEqualTheBaseNameExactly) {
  EXPECT_EQ(proc_find_pid("bsys-sleep", nullptr), -1);
  EXPECT_EQ(proc_find_pid(program_.c_str(), nullptr), -1);  // a path is not a base name
  EXPECT_EQ(proc_find_pid(nullptr, nullptr), -1);
}

TEST_F(ProcFind, PidofFromLua) {
  LuaTestState lua;
  std::string code = "local sys = require('c.sys')\nlocal name = '" + name_ + "'\n" +
                     "assert(sys.pidof(name, 'marker-B') == " + std::to_string(second_.pid) + ")\n" +
                     "assert(sys.pidof(name) == " + std::to_string(first_in_proc()) + ")\n" +
                     "assert(sys.pidof(name, 'nothing-like-it') == nil)\n" +
                     "assert(select('#', sys.pidof()) == 0)\n" +
                     "assert(not pcall(sys.pidof, {}))\n";
  EXPECT_EQ(lua.run(code), "");
}

}  // namespace
