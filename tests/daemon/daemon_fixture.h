#pragma once
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// A program directory with the engine program and an agent script, plus
// its own tmp and data directories, so daemons of parallel tests never meet.
struct DaemonDirs {
  TempDir root;
  std::string bin, tmp, data;
  DaemonDirs();
  std::string program() const { return bin + "/brisel-dpi-inner"; }
  // Daemon arguments with -T/-D pointing at this fixture's directories.
  std::vector<std::string> args(const std::vector<std::string>& extra = {}) const;
  std::string pid_file() const { return tmp + "/app_b01_run.pid"; }
  std::string channel() const { return tmp + "/.__scli"; }
};

// Whether faketime can speed up this build's binaries.
bool faketime_usable();

// Starts the daemon (with time sped up `speedup` times when not 0) with output to a file.
Background start_daemon(const DaemonDirs& dirs, const std::vector<std::string>& extra, int speedup = 0);
// Runs "zizi" from the fixture's directory with -T and the words.
RunResult run_zizi(const DaemonDirs& dirs, const std::vector<std::string>& words);
