#pragma once
#include <string>
#include <sys/types.h>
#include <functional>
#include <vector>

// Outcome of a finished child process.
struct RunResult {
  int exit_status = -1;  // exit code, or -1 when killed by a signal
  int term_signal = 0;   // the signal that ended it, if any
  bool timed_out = false;
  std::string out;       // standard output and standard error, interleaved
};

struct RunOptions {
  std::string cwd;               // empty: the test's directory
  double timeout_seconds = 30;   // killed with SIGKILL after this
  std::string stdin_text;        // written to its standard input
  std::vector<std::string> env;  // extra NAME=VALUE entries
};

// Runs argv[0] (a path) with argv, argv[0] kept as given so that the mode
// chosen by name can be tested. Waits for it to end.
RunResult run_program(const std::string& path, const std::vector<std::string>& argv,
                      const RunOptions& options = {});

// A background child whose output goes to a file.
struct Background {
  pid_t pid = -1;
  std::string output_file;
};
Background start_program(const std::string& path, const std::vector<std::string>& argv,
                         const std::string& output_file, const RunOptions& options = {});
// Waits up to `timeout_seconds` for the child to end; SIGKILL after that.
RunResult wait_program(Background& child, double timeout_seconds);
// Polls until `pred` holds or the time is up.
bool wait_until(double timeout_seconds, const std::function<bool()>& pred);
