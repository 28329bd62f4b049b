/*
 * Formats log records and sends each one to the configured file or to standard output. log_write
 * filters by the atomic level, builds the record on the stack and passes it to emit. emit copies
 * the path out under g_file_lock and opens the file in append mode for that one record.
 * log_set_level and log_get_conf change and read the same two pieces of state.
 */
#include "engine/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

const char* const kLevelNames[] = {"fatal", "error", "warn", "info", "debug", "trace"};
constexpr int kLevelCount = sizeof(kLevelNames) / sizeof(kLevelNames[0]);

// Lower numbers are more severe; a record is kept when its level is at most this value, so at
// start only fatal records pass.
std::atomic<int> g_level{LOG_FATAL};

// The file path is replaced under this lock and copied out under it, so a
// record sees either the old or the new path whole.
std::mutex g_file_lock;
std::string g_file;  // empty: standard output

bool copy_log_file(char* out, size_t size) {
  std::lock_guard<std::mutex> guard(g_file_lock);
  if (g_file.empty()) return false;
  snprintf(out, size, "%s", g_file.c_str());
  return true;
}

void emit(const char* record, size_t len) {
  char path[4096];
  if (!copy_log_file(path, sizeof(path))) {
    fwrite(record, 1, len, stdout);
    return;
  }
  FILE* f = fopen(path, "a+");
  if (f == nullptr) return;  // the record is lost, as documented
  fwrite(record, 1, len, f);
  fclose(f);
}

}  // namespace

const char* log_level_name(int level) {
  if (level < 0 || level >= kLevelCount) return nullptr;
  return kLevelNames[level];
}

void log_write(int level, const char* func, const char* fmt, ...) {
  // With the level at LOG_WARN (2), info (3) is dropped and error (1) is written.
  if (level > g_level.load(std::memory_order_relaxed)) return;

  char message[LOG_MESSAGE_SIZE];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(message, sizeof(message), fmt, ap);
  va_end(ap);

  char when[64] = "";
  time_t now = time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) != nullptr) strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);

  const char* name = log_level_name(level);
  char record[LOG_RECORD_SIZE];
  int n = snprintf(record, sizeof(record), "[%s][%s][%s]: %s\n", when, name ? name : "",
                   func ? func : "", message);
  if (n < 0) return;
  // snprintf returns the untruncated length, so a record that was cut is sent as its first 4095
  // bytes.
  size_t len = static_cast<size_t>(n) < sizeof(record) ? static_cast<size_t>(n) : sizeof(record) - 1;
  emit(record, len);
}

void log_set_level(const char* level_name, const char* file) {
  {
    std::lock_guard<std::mutex> guard(g_file_lock);
    try {
      if (file != nullptr)
        g_file = file;
      else
        g_file.clear();
    } catch (...) {
      g_file.clear();  // out of memory: fall back to standard output
    }
  }
  // The file is set even when the level name is unknown or absent.
  if (level_name == nullptr) return;
  for (int i = 0; i < kLevelCount; ++i) {
    if (strcmp(level_name, kLevelNames[i]) == 0) {
      g_level.store(i, std::memory_order_relaxed);
      return;
    }
  }
}

void log_get_conf(char* level, size_t level_size, char* file, size_t file_size) {
  if (level != nullptr && level_size > 0)
    snprintf(level, level_size, "%s", kLevelNames[g_level.load(std::memory_order_relaxed)]);
  if (file != nullptr && file_size > 0) copy_log_file(file, file_size);
}
