/*
 * Runs test programs as children in process groups of their own, either to completion with output
 * gathered through a pipe, or in the background with output sent to a file and reaped later by
 * wait_program. spawn does the fork and exec for both. A timeout kills the child's whole group
 * with SIGKILL, and fill_status turns the wait status into a RunResult.
 */
#include "tests/support/process_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// The pointers refer to the strings in `argv`, so the result is usable only while that vector
// lives; the trailing null ends the list for execve.
std::vector<char*> make_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

std::vector<char*> make_env(const std::vector<std::string>& extra) {
  std::vector<char*> out;
  for (char** e = environ; *e != nullptr; ++e) out.push_back(*e);
  for (const auto& e : extra) out.push_back(const_cast<char*>(e.c_str()));
  out.push_back(nullptr);
  return out;
}

// Forks and execs; the child's standard output and error go to `out_fd`,
// its standard input comes from `in_fd`.
pid_t spawn(const std::string& path, const std::vector<std::string>& argv, const RunOptions& opt,
            int in_fd, int out_fd) {
  // Both lists are built before fork, so the child only calls setpgid, dup2, chdir and execve.
  std::vector<char*> args = make_argv(argv);
  std::vector<char*> env = make_env(opt.env);
  pid_t pid = fork();
  if (pid != 0) return pid;
  // A group of its own lets a timeout reach the child and whatever it started, through kill(-pid).
  setpgid(0, 0);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(out_fd, 2);
  // Exit code 126 means the directory change failed; 127 means execve failed.
  if (!opt.cwd.empty() && chdir(opt.cwd.c_str()) != 0) _exit(126);
  execve(path.c_str(), args.data(), env.data());
  _exit(127);
}

void fill_status(int status, RunResult* r) {
  // exit_status keeps its -1 for a child ended by a signal.
  if (WIFEXITED(status)) r->exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r->term_signal = WTERMSIG(status);
}

}  // namespace

RunResult run_program(const std::string& path, const std::vector<std::string>& argv,
                      const RunOptions& opt) {
  int in_pipe[2], out_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) return {};
  pid_t pid = spawn(path, argv, opt, in_pipe[0], out_pipe[1]);
  close(in_pipe[0]);
  close(out_pipe[1]);
  // With SIGPIPE ignored, writing to a child that has already closed its input fails with an error
  // instead of ending the test process.
  signal(SIGPIPE, SIG_IGN);
  if (!opt.stdin_text.empty()) {
    ssize_t n = write(in_pipe[1], opt.stdin_text.data(), opt.stdin_text.size());
    (void)n;
  }
  // Closing the write end gives the child end of file on its input.
  close(in_pipe[1]);

  RunResult r;
  auto deadline = Clock::now() + std::chrono::duration<double>(opt.timeout_seconds);
  char buf[4096];
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      r.timed_out = true;
      kill(-pid, SIGKILL);
      break;
    }
    struct pollfd p = {out_pipe[0], POLLIN, 0};
    int rc = poll(&p, 1, static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) continue;
    ssize_t n = read(out_pipe[0], buf, sizeof(buf));
    // End of file comes once the child and anything it started have closed the pipe's write end.
    if (n <= 0) break;
    r.out.append(buf, static_cast<size_t>(n));
  }
  close(out_pipe[0]);
  int status = 0;
  // Reaps the child in every case, including after the SIGKILL on timeout.
  waitpid(pid, &status, 0);
  fill_status(status, &r);
  return r;
}

Background start_program(const std::string& path, const std::vector<std::string>& argv,
                         const std::string& output_file, const RunOptions& opt) {
  // O_TRUNC empties a file left by an earlier run; O_APPEND keeps standard output and error, which
  // share this file, from overwriting each other.
  int out = open(output_file.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_APPEND, 0644);
  int in = open("/dev/null", O_RDONLY);
  Background b;
  b.pid = spawn(path, argv, opt, in, out);
  b.output_file = output_file;
  close(out);
  close(in);
  return b;
}

RunResult wait_program(Background& child, double timeout_seconds) {
  RunResult r;
  int status = 0;
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout_seconds);
  for (;;) {
    // Checks without blocking every 20 ms until the child ends or the deadline passes.
    pid_t w = waitpid(child.pid, &status, WNOHANG);
    if (w == child.pid) break;
    if (Clock::now() >= deadline) {
      r.timed_out = true;
      kill(-child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  fill_status(status, &r);
  r.out = read_file(child.output_file);
  // pid -1 marks the child as reaped.
  child.pid = -1;
  return r;
}

bool wait_until(double timeout_seconds, const std::function<bool()>& pred) {
  auto deadline = Clock::now() + std::chrono::duration<double>(timeout_seconds);
  while (Clock::now() < deadline) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last check, so a condition that became true during the final sleep still counts.
  return pred();
}
