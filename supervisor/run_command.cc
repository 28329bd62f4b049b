#include "supervisor/run_command.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The router's tools live here; the environment's PATH is not consulted.
const char* const kToolDirs[] = {"/usr/sbin", "/usr/bin", "/sbin", "/bin"};

bool find_tool(const char* name, char* out, size_t size) {
  for (const char* dir : kToolDirs) {
    int n = snprintf(out, size, "%s/%s", dir, name);
    if (n > 0 && static_cast<size_t>(n) < size && access(out, X_OK) == 0) return true;
  }
  return false;
}

}  // namespace

int run_command(const char* const argv[], bool quiet) {
  char path[PATH_MAX];
  // A missing tool reads like the shell's "command not found".
  if (!find_tool(argv[0], path, sizeof(path))) return 127 << 8;
  // Everything the child needs is prepared here: after fork only
  // async-signal-safe calls are made (another thread may hold locks).
  char* const* args = const_cast<char* const*>(argv);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (quiet) {
      int null_fd = open("/dev/null", O_WRONLY);
      if (null_fd >= 0) {
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        if (null_fd > 2) close(null_fd);
      }
    }
    execv(path, args);
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    // The main thread waits for any child and may have taken this one.
    if (errno != EINTR) return -1;
  }
  return status;
}

void kill_by_name(const char* name) {
  const char* const argv[] = {"killall", "-9", name, nullptr};
  run_command(argv, true);
}
