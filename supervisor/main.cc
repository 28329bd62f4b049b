// dpi-watch: starts the configured programs, restarts them as they end,
// kills those that stop renewing their alive file, installs upgrades.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <libgen.h>
#include <memory>
#include <unistd.h>

#include "supervisor/check_alive.h"
#include "supervisor/ensure_dir.h"
#include "supervisor/load_config.h"
#include "supervisor/run_file.h"
#include "supervisor/supervise_loop.h"
#include "supervisor/watch_state.h"

namespace {

void close_inherited_fds() {
  long limit = sysconf(_SC_OPEN_MAX);
  for (long fd = 3; fd < limit; ++fd) close(static_cast<int>(fd));
}

// basename() and dirname() may modify their argument: both work on copies.
void init_run_path(const char* argv0, watch_state* state) {
  char copy[kWatchPathSize];
  snprintf(copy, sizeof(copy), "%s", argv0);
  snprintf(state->run_path, sizeof(state->run_path), "%s%s.run", kWatchTmpPath, basename(copy));
}

void enter_own_dir(const char* argv0) {
  char copy[kWatchPathSize];
  snprintf(copy, sizeof(copy), "%s", argv0);
  int rc = chdir(dirname(copy));
  (void)rc;  // an unchanged directory shows up as a missing config
}

}  // namespace

int main(int argc, char** argv) {
  close_inherited_fds();
  // Console lines must reach a log file or pipe even when the supervisor
  // is killed, and in order with the children's output.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // Zeroed, and too large for the stack; lives as long as the process.
  static watch_state state;
  const char* argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "dpi-watch";
  init_run_path(argv0, &state);
  enter_own_dir(argv0);
  if (argc > 1) state.debug = 1;
  if (ensure_dir(kWatchTmpPath) != 0 || ensure_dir(kWatchDataPath) != 0) return 0;
  if (load_config(kWatchConfigFile, &state) != 0) {
    puts("failed to init daemon");
    return 0;
  }
  if (take_run_file(argv0, &state) != 0) return 0;
  signal(SIGCHLD, SIG_DFL);
  start_check_alive(&state);
  supervise_loop(&state);
  return 0;
}
