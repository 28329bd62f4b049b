#include "supervisor/launch_proc.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct ArgBuilder {
  proc_args* args;
  int count = 0;
  void add(const char* text) {
    if (count >= kArgSlots - 1) return;  // the last pointer stays null
    // Cut at 255 bytes; start-up refuses names that would need a cut.
    size_t len = strnlen(text, kArgSlotSize - 1);
    memcpy(args->slots[count], text, len);
    args->slots[count][len] = '\0';
    args->argv[count] = args->slots[count];
    ++count;
  }
};

// Closes every descriptor from 3 up to `limit` except `keep`, so the run
// file and its lock stay with the supervisor. Async-signal-safe.
void close_inherited(int keep, long limit) {
#ifdef SYS_close_range
  bool done = true;
  if (keep > 3) done = syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u) == 0;
  unsigned from = keep >= 3 ? static_cast<unsigned>(keep + 1) : 3u;
  if (done && syscall(SYS_close_range, from, ~0u, 0u) == 0) return;
#endif
  for (long fd = 3; fd < limit; ++fd)
    if (fd != keep) close(static_cast<int>(fd));
}

// The child: only async-signal-safe calls, since the liveness thread may
// hold locks at the moment of fork. An exec failure is reported to the
// parent through `err_fd` (closed on a successful exec) as errno.
[[noreturn]] void run_child(const proc_args& args, int err_fd, long fd_limit) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  close_inherited(err_fd, fd_limit);
  execv(args.path, args.argv);
  int err = errno;
  ssize_t n = write(err_fd, &err, sizeof(err));
  (void)n;
  _exit(129);
}

// Waits for the child's exec; prints the failure in the child's name when
// it could not exec (the child then exits with 129).
void report_exec_failure(const proc_args& args, int err_fd) {
  int err = 0;
  ssize_t n;
  do {
    n = read(err_fd, &err, sizeof(err));
  } while (n < 0 && errno == EINTR);
  if (n == static_cast<ssize_t>(sizeof(err)))
    printf("failed to exec %s, error is %s\n", args.path, strerror(err));
}

}  // namespace

void build_proc_args(const watch_state& state, int index, int code, proc_args* args) {
  memset(args, 0, sizeof(*args));
  const watch_proc& proc = state.procs[index];
  if (state.from_data == 1)
    snprintf(args->path, sizeof(args->path), "%s/%s", kWatchDataPath, proc.name);
  else
    snprintf(args->path, kWatchPathSize, "%s", proc.name);
  ArgBuilder b{args};
  b.add(args->path);
  if (code != 0) {
    char num[16];
    snprintf(num, sizeof(num), "%d", code);
    b.add("-r");
    b.add(num);
  }
  if (state.debug == 1) b.add("-d");
  if (proc.alive_path[0] != '\0') {
    b.add("-A");
    b.add(proc.alive_path);
  }
  if (state.from_data == 1) {
    b.add("-T");
    b.add(kWatchTmpPath);
    b.add("-D");
    b.add(kWatchDataPath);
  }
}

int launch_proc(watch_state* state, int index, int code) {
  std::unique_ptr<proc_args> args(new proc_args);
  build_proc_args(*state, index, code, args.get());
  long fd_limit = sysconf(_SC_OPEN_MAX);
  int err_pipe[2];
  if (pipe2(err_pipe, O_CLOEXEC) != 0) err_pipe[0] = err_pipe[1] = -1;
  fflush(stdout);  // the child must not inherit unwritten console text
  pid_t pid = fork();
  if (pid == 0) run_child(*args, err_pipe[1], fd_limit);
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  if (pid < 0) {
    puts("failed to fork");
  } else if (err_pipe[0] >= 0) {
    report_exec_failure(*args, err_pipe[0]);
  }
  if (err_pipe[0] >= 0) close(err_pipe[0]);
  state->procs[index].pid = pid < 0 ? -1 : pid;
  return state->procs[index].pid;
}
