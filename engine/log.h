#pragma once
#include <cstddef>

// Process-wide logging facility: a level filter, one record layout
// "[time][level][function]: message\n", and one destination (a file opened
// per record, or standard output). Safe to call from any thread.

enum LogLevel { LOG_FATAL = 0, LOG_ERROR, LOG_WARN, LOG_INFO, LOG_DEBUG, LOG_TRACE };

enum : size_t {
  LOG_MESSAGE_SIZE = 3968,  // the formatted message, NUL included
  LOG_RECORD_SIZE = 4096,   // the whole record, NUL included
};

void log_write(int level, const char* func, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// Sets the log file (nullptr: back to standard output), then the level by
// its exact name; an unknown name leaves the level as it was.
void log_set_level(const char* level_name, const char* file);

// Copies the current level's name into `level` and, when a log file is set,
// its path into `file` (left untouched otherwise).
void log_get_conf(char* level, size_t level_size, char* file, size_t file_size);

// The name of a level index, or nullptr when out of range.
const char* log_level_name(int level);
