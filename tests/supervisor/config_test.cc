// Reading "config" into the process table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "supervisor/load_config.h"
#include "tests/support/temp_dir.h"

namespace {

// result is what load_config returned, and state is the table it filled, kept on the heap so the
// caller owns it.
struct Loaded {
  int result;
  std::unique_ptr<watch_state> state;
};

// The TempDir and its config file go away when load returns; only the result and the filled table
// remain.
Loaded load(const std::string& json) {
  TempDir dir;
  write_file(dir.file("config"), json);
  Loaded out{0, std::make_unique<watch_state>()};
  out.result = load_config(dir.file("config").c_str(), out.state.get());
  return out;
}

TEST(LoadConfig, NoWatchSectionGivesOneUnwatchedDefaultProcess) {
  // With no process list, or an empty one, loading succeeds with one entry named brisel-dpi-inner
  // and an empty alive path, so it is not watched.
  for (const char* json : {"{}", R"({"__watch":{}})", R"({"__watch":{"processes":[]}})", R"({"other":1})"}) {
    Loaded l = load(json);
    ASSERT_EQ(l.result, 0) << json;
    EXPECT_EQ(l.state->proc_count, 1) << json;
    EXPECT_STREQ(l.state->procs[0].name, "brisel-dpi-inner") << json;
    EXPECT_STREQ(l.state->procs[0].alive_path, "") << json;
  }
}

TEST(LoadConfig, TwoProcessesOneWatched) {
  Loaded l = load(R"({"x":[1],"__watch":{"processes":[{"base":"a","excheck":true},{"base":"b"}]}})");
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.state->proc_count, 2);
  EXPECT_STREQ(l.state->procs[0].name, "a");
  // Only a process with excheck true gets an alive path, built as "/tmp/.uci//" followed by the
  // base and ".alive".
  EXPECT_STREQ(l.state->procs[0].alive_path, "/tmp/.uci//a.alive");
  EXPECT_STREQ(l.state->procs[1].name, "b");
  EXPECT_STREQ(l.state->procs[1].alive_path, "");
}

TEST(LoadConfig, OnlyLiteralTrueWatches) {
  // Only JSON true turns watching on. The number 1, the string "true", false, null and an object
  // all leave alive_path empty.
  for (const char* value : {"1", "\"true\"", "false", "null", "{}"}) {
    std::string json = std::string(R"({"__watch":{"processes":[{"base":"a","excheck":)") + value + "}]}}";
    Loaded l = load(json);
    ASSERT_EQ(l.result, 0) << value;
    EXPECT_STREQ(l.state->procs[0].alive_path, "") << value;
  }
}

TEST(LoadConfig, KeysMatchInAnyLetterCase) {
  Loaded l = load(R"({"__WATCH":{"Processes":[{"BASE":"a","ExCheck":true}]}})");
  ASSERT_EQ(l.result, 0);
  EXPECT_STREQ(l.state->procs[0].name, "a");
  EXPECT_STREQ(l.state->procs[0].alive_path, "/tmp/.uci//a.alive");
}

// Each case makes load_config return -1. The causes are content that is not JSON, an element that
// is not an object or lacks a string base, an empty base, a base starting with '-', or five
// processes.
TEST(LoadConfig, RefusedConfigurations) {
  const std::string name247(247, 'n'), name239(239, 'w');
  const char* cases[] = {
      "",                                                     // empty file
      "not json",                                             // not JSON
      R"({"__watch":{"processes":[{"excheck":true}]}})",      // element without base
      R"({"__watch":{"processes":[{"base":"a"},"b"]}})",      // element not an object
      R"({"__watch":{"processes":[{"base":7}]}})",            // base not a string
      R"({"__watch":{"processes":[{"base":""}]}})",           // empty name
      R"({"__watch":{"processes":[{"base":"-9"}]}})",         // reads as an option
      R"({"__watch":{"processes":[{"base":"a"},{"base":"b"},{"base":"c"},{"base":"d"},{"base":"e"}]}})",
  };
  for (const char* json : cases) EXPECT_EQ(load(json).result, -1) << json;
  // A 247-character name is refused, and so is a 239-character name once an alive path is needed.
  // The next test accepts 246 and 238, and the alive path for 238 is 11 + 238 + 6 = 255
  // characters.
  EXPECT_EQ(load(R"({"__watch":{"processes":[{"base":")" + name247 + R"("}]}})").result, -1);
  EXPECT_EQ(load(R"({"__watch":{"processes":[{"base":")" + name239 + R"(","excheck":true}]}})").result, -1);
}

TEST(LoadConfig, LongestUsableNamesAndFourProcessesAreAccepted) {
  const std::string name246(246, 'n'), name238(238, 'w');
  Loaded l = load(R"({"__watch":{"processes":[{"base":")" + name246 + R"("},{"base":")" + name238 +
                  R"(","excheck":true},{"base":"c"},{"base":"d"}]}})");
  ASSERT_EQ(l.result, 0);
  EXPECT_EQ(l.state->proc_count, 4);
  EXPECT_EQ(std::string(l.state->procs[0].name), name246);
  EXPECT_EQ(std::string(l.state->procs[1].alive_path), "/tmp/.uci//" + name238 + ".alive");
}

TEST(LoadConfig, MissingFileIsRefused) {
  // A file that cannot be opened is refused like bad content.
  watch_state state{};
  EXPECT_EQ(load_config("/nonexistent/config", &state), -1);
}

}  // namespace
