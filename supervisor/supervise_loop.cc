/*
 * Runs the restart cycle. supervise_loop kills every program, launches the configured ones, then
 * lets reap_loop wait for any child, log its end and restart just that one after a delay. Update
 * and restore exits make reap_loop return 0, so everything is killed and launched again with that
 * exit code. An error exit returns -1, and a boot-check cleanup then decides between another full
 * cycle and ending.
 */
#include "supervisor/supervise_loop.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "supervisor/bootchk.h"
#include "supervisor/kill_all.h"
#include "supervisor/launch_proc.h"
#include "supervisor/report_exit.h"
#include "supervisor/segv_delay.h"
#include "supervisor/unpack_upgrade.h"

namespace {

// Normal exit statuses by which a child asks for a whole-supervisor action.
constexpr int kCodeError = 129;
constexpr int kCodeUpdate = 130;
constexpr int kCodeUpdateLua = 131;
constexpr int kCodeUpdateSig = 132;
constexpr int kCodeRestore = 160;
// Not an exit status: it replaces SIGKILL when the liveness thread sent the kill.
constexpr int kCodeLivenessKill = 199;
constexpr int kNormalDelay = 10;

// Index of the entry running `pid`, or -1.
int find_entry(const watch_state& state, pid_t pid) {
  for (int i = 0; i < state.proc_count && i < kWatchMaxProcs; ++i)
    if (state.procs[i].pid == pid) return i;
  return -1;
}

// What the reaper does after a normal exit: 1 to go on with a single
// restart, else the value reap_loop returns.
int dispatch_exit(watch_state* state, int code) {
  switch (code) {
    case kCodeError:
      return -1;
    case kCodeUpdate:
    case kCodeUpdateLua:
    case kCodeUpdateSig:
      unpack_upgrade(state, code);
      return 0;
    case kCodeRestore:
      return 0;
    default:
      return 1;
  }
}

void sleep_before_restart(watch_state* state, int exited, int code) {
  int delay;
  if (!exited && code == SIGSEGV) {
    delay = segv_delay(state);
    printf("Will restart segv prog after %d secs\n", delay);
  } else {
    delay = kNormalDelay;
    printf("Will restart normal prog after %d secs\n", delay);
  }
  sleep(static_cast<unsigned>(delay));
}

// Stops at the first failed launch; only entries 0 to 3 are launched, matching kWatchMaxProcs.
bool launch_all(watch_state* state, int code) {
  for (int i = 0; i < state->proc_count && i <= 3; ++i)
    if (launch_proc(state, i, code) < 0) return false;
  return true;
}

}  // namespace

int reap_loop(watch_state* state, int* last_code) {
  for (;;) {
    int status = 0;
    pid_t pid = waitpid(-1, &status, 0);
    if (pid < 0) {
      if (errno == EINTR) continue;
      puts("failed to waitpid");
      return -1;
    }
    int index = find_entry(*state, pid);
    if (index < 0) {
      printf("No such pid(%d) for reexec\n", pid);
      continue;
    }
    // Stopped or continued children also report a status; only a real end frees the entry.
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) continue;
    int exited = WIFEXITED(status) ? 1 : 0;
    int code = exited ? WEXITSTATUS(status) : WTERMSIG(status);
    watch_proc& proc = state->procs[index];
    report_exit(code, exited, proc.name, state->run_fd);
    // The liveness thread marks its kills in `killed`, so SIGKILL reaches launch_proc as 199 and
    // gets the normal 10-second delay rather than the SIGSEGV one.
    if (code == SIGKILL && proc.killed) code = kCodeLivenessKill;
    proc.killed = 0;
    proc.pid = 0;
    if (exited) {
      *last_code = code;
      int next = dispatch_exit(state, code);
      // A -1 (error) or 0 (update, restore) leaves the loop without restarting this program.
      if (next <= 0) return next;
    }
    sleep_before_restart(state, exited, code);
    if (launch_proc(state, index, code) < 0) return -1;
  }
}

void supervise_loop(watch_state* state) {
  int last_code = 0;
  for (;;) {
    kill_all(state);
    // Reread on every cycle, since an upgrade may have been unpacked before the relaunch.
    state->from_data = bootchk_upgraded();
    if (!launch_all(state, last_code)) return;
    if (reap_loop(state, &last_code) == 0) continue;
    // After a failed boot, removing the boot-check file allows one more full cycle; when nothing
    // is left to remove, the supervisor ends.
    if (bootchk_clean()) {
      puts("failed boot, then clean bootchk, and try again");
      continue;
    }
    puts("failed for normal boot, exit");
    return;
  }
}
