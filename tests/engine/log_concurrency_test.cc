// Records written while another thread keeps switching the level and the
// file: every record must land whole in one of the files, and the switch
// must never free a path a writer is still using (ASan/TSan builds).
#include "engine/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

TEST(LogConcurrencyTest, RecordsStayWholeWhileTheSettingChanges) {
  TempDir dir;
  const std::string files[2] = {dir.file("a.log"), dir.file("b.log")};
  log_set_level("info", files[0].c_str());

  constexpr int kWriters = 4;
  constexpr int kRecordsEach = 300;
  std::atomic<bool> writing{true};
  std::thread setter([&] {
    const char* levels[] = {"info", "debug", "Info", "trace"};
    for (int i = 0; writing.load(); ++i) {
      log_set_level(levels[i % 4], files[i % 2].c_str());
      char level[16];
      char file[4096] = "";
      log_get_conf(level, sizeof(level), file, sizeof(file));
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([w] {
      std::string payload(200, static_cast<char>('a' + w));
      for (int i = 0; i < kRecordsEach; ++i)
        log_write(LOG_INFO, "worker", "%d %d %s", w, i, payload.c_str());
    });
  }
  for (auto& t : writers) t.join();
  writing = false;
  setter.join();
  log_set_level("fatal", nullptr);

  const std::regex record(R"(\[[-0-9]+ [:0-9]+\]\[info\]\[worker\]: (\d) (\d+) ([a-d])\3{199})");
  int seen = 0;
  for (const std::string& file : files) {
    std::string text = read_file(file);
    if (text.empty()) continue;  // the setter may not have switched in time
    ASSERT_EQ(text.back(), '\n');
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, record)) << line;
      EXPECT_EQ(m[3].str()[0], 'a' + std::stoi(m[1].str()));
      ++seen;
      start = end + 1;
    }
  }
  // Every level the setter chooses passes "info", so no record is lost.
  EXPECT_EQ(seen, kWriters * kRecordsEach);
}

}  // namespace
