/*
 * Formats one line about a child's end, stamped with the local time in asctime form, and hands it
 * to event_log_write. The `exited` flag picks the wording, so `code` is read either as an exit
 * status or as a signal number.
 */
#include "supervisor/report_exit.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "supervisor/event_log.h"

namespace {

// asctime's text without its line end.
void time_text(char* out, size_t size) {
  time_t now = time(nullptr);
  struct tm local;
  char buf[64];
  if (localtime_r(&now, &local) == nullptr || asctime_r(&local, buf) == nullptr) buf[0] = '\0';
  snprintf(out, size, "%.63s", buf);
  size_t len = strlen(out);
  // asctime text ends with a line end, which dropping the last character removes; an empty text
  // from a failed time call stays empty.
  if (len > 0) out[len - 1] = '\0';
}

}  // namespace

void report_exit(int code, int exited, const char* name, int log_fd) {
  char when[64];
  time_text(when, sizeof(when));
  char line[256];
  if (exited)
    snprintf(line, sizeof(line), "%s: %s exited normally with code(%d)\n", when, name, code);
  else
    snprintf(line, sizeof(line), "%s: %s killed by signal(%d)\n", when, name, code);
  event_log_write(log_fd, line);
}
