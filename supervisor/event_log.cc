#include "supervisor/event_log.h"

#include <cstring>
#include <unistd.h>

void event_log_write(int fd, const char* line) {
  if (fd <= 0) return;
  ssize_t n = write(fd, line, strlen(line));
  (void)n;  // a lost event line is not worth stopping the supervisor for
}
