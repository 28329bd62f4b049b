// Argument vectors, crash back-off and exit reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <regex>
#include <string>
#include <vector>

#include "supervisor/launch_proc.h"
#include "supervisor/report_exit.h"
#include "supervisor/segv_delay.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs build_proc_args and copies the null-terminated argv into strings; it also checks that the
// executed path equals argv[0], so every expectation below covers both.
std::vector<std::string> args_of(const watch_state& state, int index, int code) {
  auto args = std::make_unique<proc_args>();
  build_proc_args(state, index, code, args.get());
  std::vector<std::string> out;
  for (char** p = args->argv; *p != nullptr; ++p) out.push_back(*p);
  EXPECT_STREQ(args->path, out.at(0).c_str());
  return out;
}

using Args = std::vector<std::string>;

// Each step turns on one more flag, showing the order: program, -r code only when the code is
// nonzero (even negative), -d, -A with the alive file when set, then -T and -D when from_data adds
// the "../data//" prefix. Entry 1 has no alive path, so -A is left out.
TEST(LaunchArgs, OrderOfEveryElement) {
  auto state = std::make_unique<watch_state>();
  snprintf(state->procs[0].name, kWatchPathSize, "a");
  snprintf(state->procs[0].alive_path, kWatchPathSize, "/tmp/.uci//a.alive");
  EXPECT_EQ(args_of(*state, 0, 0), (Args{"a", "-A", "/tmp/.uci//a.alive"}));
  state->debug = 1;
  EXPECT_EQ(args_of(*state, 0, 199), (Args{"a", "-r", "199", "-d", "-A", "/tmp/.uci//a.alive"}));
  state->from_data = 1;
  EXPECT_EQ(args_of(*state, 0, 130), (Args{"../data//a", "-r", "130", "-d", "-A", "/tmp/.uci//a.alive",
                                           "-T", "/tmp/.uci/", "-D", "../data/"}));
  state->debug = 0;
  snprintf(state->procs[1].name, kWatchPathSize, "b");
  EXPECT_EQ(args_of(*state, 1, 0), (Args{"../data//b", "-T", "/tmp/.uci/", "-D", "../data/"}));
  state->from_data = 0;
  EXPECT_EQ(args_of(*state, 1, -5), (Args{"b", "-r", "-5"}));
}

// A 238-character name comes through whole both after the data-path prefix and inside the alive
// path.
TEST(LaunchArgs, LongestAcceptedNamesFitTheirSlots) {
  auto state = std::make_unique<watch_state>();
  std::string name(238, 'w');
  snprintf(state->procs[0].name, kWatchPathSize, "%s", name.c_str());
  snprintf(state->procs[0].alive_path, kWatchPathSize, "/tmp/.uci//%s.alive", name.c_str());
  state->from_data = 1;
  Args args = args_of(*state, 0, 0);
  EXPECT_EQ(args[0], "../data//" + name);
  EXPECT_EQ(args[2], std::string("/tmp/.uci//") + name + ".alive");
}

// Six calls on one state give 60, 660, 1260 and then 7200 seconds, and each call increments
// segv_count.
TEST(SegvDelay, SharedCountGivesTheBackOffSequence) {
  auto state = std::make_unique<watch_state>();
  std::vector<int> delays;
  for (int i = 0; i < 6; ++i) delays.push_back(segv_delay(state.get()));
  EXPECT_EQ(delays, (std::vector<int>{60, 660, 1260, 7200, 7200, 7200}));
  EXPECT_EQ(state->segv_count, 6u);
}

// A second argument of 1 gives the "exited normally" form and 0 the "killed by signal" form, each
// after a ctime-style date; fd -1 writes nothing, so the log holds exactly two lines.
TEST(ReportExit, LinesOfBothForms) {
  TempDir dir;
  int fd = open(dir.file("log").c_str(), O_CREAT | O_WRONLY | O_APPEND, 0644);
  ASSERT_GT(fd, 0);
  report_exit(128, 1, "a", fd);
  report_exit(9, 0, "b", fd);
  report_exit(1, 1, "c", -1);  // no event log: dropped
  close(fd);
  std::string log = read_file(dir.file("log"));
  std::regex form(R"(\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}: a exited normally with code\(128\)
\w{3} \w{3} [ \d]\d \d\d:\d\d:\d\d \d{4}: b killed by signal\(9\)
)");
  EXPECT_TRUE(std::regex_match(log, form)) << log;
}

}  // namespace
