/*
 * Opens the run file through open_locked_file, with the current directory as its content, then
 * appends a line end through event_log_write; a negative descriptor is reported as another
 * instance already running.
 */
#include "supervisor/run_file.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "common/locked_file.h"
#include "supervisor/event_log.h"

int take_run_file(const char* argv0, watch_state* state) {
  char cwd[kWatchPathSize];
  if (getcwd(cwd, sizeof(cwd)) == nullptr) {
    puts("failed to get current dir");
    return -1;
  }
  state->run_fd = open_locked_file(state->run_path, cwd, strlen(cwd));
  if (state->run_fd < 0) {
    printf("process(%s) already run\n", argv0);
    return -1;
  }
  event_log_write(state->run_fd, "\n");
  return 0;
}
