/*
 * Writes the process id into the pid file under tmp_path and keeps the file locked, since the
 * descriptor is never closed.
 */
#include <cstdio>
#include <unistd.h>

#include "common/locked_file.h"
#include "engine/daemon.h"
#include "engine/log.h"

int main_run_set(const char* tmp_path) {
  char pid[32];
  int len = snprintf(pid, sizeof(pid), "%d", static_cast<int>(getpid()));
  char path[8192];
  // A null tmp_path still builds the path, with (null) in it, used only for the printed message.
  snprintf(path, sizeof(path), "%s/%s", tmp_path ? tmp_path : "(null)", "app_b01_run.pid");
  if (tmp_path == nullptr || open_locked_file(path, pid, static_cast<size_t>(len)) < 0) {
    if (tmp_path == nullptr) printf("failed to open %s\n", path);
    log_write(LOG_ERROR, "main_run_set", "already running");
    return -1;
  }
  return 0;
}
