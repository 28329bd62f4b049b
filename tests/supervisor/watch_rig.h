#pragma once
// A router directory for one supervisor test: ROOT/bin (dpi-watch, its
// config and test programs), ROOT/data, and ROOT/tmp, which the supervisor
// sees as /tmp inside its own namespaces.
#include <string>
#include <vector>

#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

// A fresh directory in the build tree (or in /var/tmp when the build tree
// is under /tmp), removed with its contents. Not under /tmp: that is covered by the test's own /tmp inside the namespaces, and
// the programs must still reach their directories by absolute path.
class RigDir {
 public:
  RigDir();
  ~RigDir();
  RigDir(const RigDir&) = delete;
  RigDir& operator=(const RigDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  std::string mkdir(const std::string& name) const;

 private:
  std::string path_;
};

class WatchRig {
 public:
  WatchRig();
  ~WatchRig();

  std::string bin() const { return root_.file("bin"); }
  std::string data() const { return root_.file("data"); }
  std::string uci() const { return root_.file("tmp/.uci"); }
  std::string root() const { return root_.path(); }

  void write_config(const std::string& json) const;
  // Installs the test program as bin/NAME with the given plan lines.
  void add_program(const std::string& name, const std::vector<std::string>& plan) const;
  // Runs of NAME so far: one argument-vector line each.
  std::vector<std::string> runs(const std::string& name) const;
  bool wait_runs(const std::string& name, size_t count, double seconds = 20) const;

  // Starts ./dpi-watch with `args`; `speed` > 0 runs it under faketime at
  // that rate. `leftover` starts a program of that name first.
  void start(const std::vector<std::string>& args = {}, int speed = 0,
             const std::string& leftover = "");
  // Runs another supervisor on the same directories and waits for it.
  RunResult run_another(double seconds = 20) const;
  // Waits for the supervisor to end by itself.
  RunResult wait_exit(double seconds = 20);
  void stop();
  std::string output() const;
  std::string event_log() const;
  bool wait_output(const std::string& text, double seconds = 20) const;

 private:
  RigDir root_;
  Background child_;
  int output_index_ = 0;
};

// Lines of `text`, without their line ends.
std::vector<std::string> split_lines(const std::string& text);
size_t count_of(const std::string& text, const std::string& part);
