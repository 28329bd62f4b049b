/*
 * Checks the log facility through its three entry points. log_set_level takes a level name and an
 * optional file, log_write formats one record, and log_get_conf reads the setting back. Records go
 * to standard output, which the tests capture, when no file is set, and to the named file
 * otherwise. The setting is process-wide, so the fixture resets it to fatal on standard output
 * before and after each test. One death test checks the untouched default in a fresh process.
 */
#include "engine/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// "[time][level][function]: message\n" with the time as YYYY-MM-DD HH:MM:SS.
const std::regex kRecord(R"(\[(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})\]\[([a-z]+)\]\[([^\]]*)\]: (.*)\n)");

// Splits text into lines and keeps each line end. A last line without one runs to the end, so
// "a\nb" gives "a\n" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size() - 1;
    out.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return out;
}

// Writes one record at every level, each naming its own level.
void write_every_level() {
  // The tests expect LOG_FATAL through LOG_TRACE to be consecutive and numbered 0 to 5, in the
  // order of their names.
  for (int level = LOG_FATAL; level <= LOG_TRACE; ++level)
    log_write(level, "probe", "level %d", level);
}

std::string current_level() {
  char level[16] = "";
  // A null file buffer with size 0 asks for the level only.
  log_get_conf(level, sizeof(level), nullptr, 0);
  return level;
}

class LogTest : public testing::Test {
 protected:
  void SetUp() override { log_set_level("fatal", nullptr); }
  void TearDown() override { log_set_level("fatal", nullptr); }
  TempDir dir_;
};

// The untouched facility: run in a fresh process so no earlier test has
// changed the setting. Its standard output is sent to standard error,
// which the death-test machinery captures and matches whole.
TEST(LogInitialTest, OnlyFatalRecordsReachStandardOutput) {
  // The threadsafe style runs the test binary again for the child, so the child starts from the
  // default setting and not from a copy of this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child sends its standard output to standard error and ends with _exit, which skips exit
  // handlers. Its exit code reports whether the level reads back as fatal.
  EXPECT_EXIT(
      {
        fflush(stdout);
        dup2(2, 1);
        log_write(LOG_ERROR, "initial", "dropped");
        log_write(LOG_FATAL, "initial", "kept");
        fflush(stdout);
        _exit(current_level() == "fatal" ? 0 : 1);
      },
      testing::ExitedWithCode(0), R"(^\[[-0-9]+ [:0-9]+\]\[fatal\]\[initial\]: kept
$)");
}

TEST_F(LogTest, EachLevelNamePassesItsLevelAndTheOnesBelow) {
  const std::vector<std::string> names = {"fatal", "error", "warn", "info", "debug", "trace"};
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    log_set_level(names[i].c_str(), nullptr);
    EXPECT_EQ(current_level(), names[i]);
    CaptureStdout();
    write_every_level();
    std::vector<std::string> records = lines_of(GetCapturedStdout());
    // Level i lets through the i+1 records from fatal up to its own; for example, "warn" lets
    // three through.
    ASSERT_EQ(records.size(), i + 1);
    for (size_t level = 0; level <= i; ++level) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(records[level], m, kRecord)) << records[level];
      EXPECT_EQ(m[2].str(), names[level]);
      EXPECT_EQ(m[4].str(), "level " + std::to_string(level));
    }
  }
}

TEST_F(LogTest, NamesAreMatchedExactlyAndUnknownNamesKeepTheLevel) {
  log_set_level("warn", nullptr);
  // The unknown names include case variants, a trailing space, a prefix and the empty string; each
  // one leaves the level at warn.
  for (const char* name : {"Info", "INFO", "info ", "inf", "information", "", "warning"}) {
    SCOPED_TRACE(name);
    log_set_level(name, nullptr);
    EXPECT_EQ(current_level(), "warn");
  }
  CaptureStdout();
  write_every_level();
  EXPECT_EQ(lines_of(GetCapturedStdout()).size(), 3u);  // fatal, error, warn
}

TEST_F(LogTest, UnknownNameWithFileKeepsLevelButSwitchesFile) {
  log_set_level("error", nullptr);
  std::string file = dir_.file("agent.log");
  CaptureStdout();
  // The file part is applied even though the name is rejected. So the fatal and error records go
  // to the file, and nothing reaches standard output.
  log_set_level("Info", file.c_str());
  write_every_level();
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(current_level(), "error");
  std::vector<std::string> records = lines_of(read_file(file));
  ASSERT_EQ(records.size(), 2u);
  EXPECT_NE(records[1].find("[error][probe]: level 1"), std::string::npos);
}

TEST_F(LogTest, LevelWithoutFileAfterAFileGoesBackToStandardOutput) {
  std::string file = dir_.file("agent.log");
  log_set_level("info", file.c_str());
  log_write(LOG_INFO, "probe", "to the file");
  log_set_level("error", nullptr);
  CaptureStdout();
  log_write(LOG_ERROR, "probe", "to stdout");
  log_write(LOG_WARN, "probe", "dropped");
  std::string out = GetCapturedStdout();
  EXPECT_NE(out.find("[error][probe]: to stdout\n"), std::string::npos);
  EXPECT_EQ(out.find("dropped"), std::string::npos);
  std::string logged = read_file(file);
  EXPECT_NE(logged.find("to the file"), std::string::npos);
  EXPECT_EQ(logged.find("to stdout"), std::string::npos);
}

TEST_F(LogTest, RecordLayoutByteForByte) {
  log_set_level("warn", nullptr);
  time_t before = time(nullptr);
  CaptureStdout();
  log_write(LOG_WARN, "health_check", "probe %d of %s", 3, "four");
  std::string out = GetCapturedStdout();
  time_t after = time(nullptr);

  std::smatch m;
  ASSERT_TRUE(std::regex_match(out, m, kRecord)) << out;
  EXPECT_EQ(out, "[" + m[1].str() + "][warn][health_check]: probe 3 of four\n");
  // The time is local time, now.
  bool matches_clock = false;
  // Checking every second from before to after allows for a clock tick between the write and the
  // two readings.
  for (time_t t = before; t <= after; ++t) {
    struct tm local;
    char text[64];
    localtime_r(&t, &local);
    strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
    matches_clock = matches_clock || m[1].str() == text;
  }
  EXPECT_TRUE(matches_clock) << m[1].str();
}

TEST_F(LogTest, LongMessageIsCutAndTheRecordKeepsItsLineEnd) {
  std::string file = dir_.file("long.log");
  log_set_level("fatal", file.c_str());
  std::string message(5000, 'x');
  log_write(LOG_FATAL, "health_check", "%s", message.c_str());
  std::string record = read_file(file);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(record, m, kRecord));
  // The message is cut to 3967 characters, while the record still ends with a line end.
  EXPECT_EQ(m[4].str(), std::string(3967, 'x'));
  EXPECT_LE(record.size(), 4095u);
  EXPECT_EQ(record.back(), '\n');
}

TEST_F(LogTest, OverlongRecordIsCutTo4095Bytes) {
  std::string file = dir_.file("cut.log");
  log_set_level("fatal", file.c_str());
  std::string func(300, 'f');
  // With a 300-character function name, the prefix is 21 + 7 + 302 + 2 = 332 bytes. So the record
  // reaches the 4095-byte limit inside the message and loses its line end.
  log_write(LOG_FATAL, func.c_str(), "%s", std::string(5000, 'x').c_str());
  log_write(LOG_FATAL, "next", "record");
  std::string logged = read_file(file);
  ASSERT_GT(logged.size(), 4095u);
  std::string first = logged.substr(0, 4095);
  EXPECT_EQ(first.back(), 'x');  // cut inside the message, no line end
  // The next record begins directly at byte 4095, since nothing is added after the cut one.
  EXPECT_EQ(logged.substr(4095, 1), "[");
  EXPECT_NE(logged.find("[fatal][next]: record\n", 4095), std::string::npos);
}

TEST_F(LogTest, DeletedFileIsCreatedAgainByTheNextRecord) {
  std::string file = dir_.file("rotating.log");
  log_set_level("fatal", file.c_str());
  log_write(LOG_FATAL, "probe", "first");
  ASSERT_TRUE(file_exists(file));
  ASSERT_EQ(unlink(file.c_str()), 0);
  // The record written after the deletion recreates the file, and the file then holds only that
  // record.
  log_write(LOG_FATAL, "probe", "second");
  std::string logged = read_file(file);
  EXPECT_EQ(logged.find("first"), std::string::npos);
  EXPECT_NE(logged.find("[fatal][probe]: second\n"), std::string::npos);
}

TEST_F(LogTest, UnopenableFileLosesTheRecordQuietly) {
  std::string file = dir_.file("no/such/dir/x.log");
  log_set_level("fatal", file.c_str());
  CaptureStdout();
  // A file that cannot be opened drops the record, with no fallback to standard output.
  log_write(LOG_FATAL, "probe", "lost");
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_FALSE(file_exists(file));
}

TEST_F(LogTest, GetConfReportsLevelAndFileOnlyWhenSet) {
  char level[16];
  char file[64];
  strcpy(file, "untouched");
  log_set_level("debug", nullptr);
  // With no file set, the file buffer is left as it was.
  log_get_conf(level, sizeof(level), file, sizeof(file));
  EXPECT_STREQ(level, "debug");
  EXPECT_STREQ(file, "untouched");

  log_set_level("trace", "/var/log/agent.log");
  log_get_conf(level, sizeof(level), file, sizeof(file));
  EXPECT_STREQ(level, "trace");
  EXPECT_STREQ(file, "/var/log/agent.log");

  // Small buffers get a cut, terminated copy.
  char small_level[3];
  char small_file[5];
  // Each value is cut to fit its buffer and terminated, so 3 bytes give "tr" and 5 bytes give
  // "/var".
  log_get_conf(small_level, sizeof(small_level), small_file, sizeof(small_file));
  EXPECT_STREQ(small_level, "tr");
  EXPECT_STREQ(small_file, "/var");
}

}  // namespace
