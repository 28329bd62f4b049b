/*
 * Runs dpi-watch in a per-test tree of bin, data and tmp through ns-run.sh, optionally under
 * faketime. Tests copy the test program with a plan file into bin, start the supervisor with
 * output in a numbered file, then poll what gets written: runs-NAME.log per launch, the run file
 * under the tmp path, and the output. Destroying the rig kills the supervisor first, and only then
 * does the RigDir member remove the tree, since members are destroyed after the destructor body.
 */
#include "tests/supervisor/watch_rig.h"

#include <csignal>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <cstdlib>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {
// The namespace mounts the rig's own tmp over /tmp, so a rig under /tmp
// would vanish from view; the build tree itself may be under /tmp.
std::string rig_base() {
  std::string build = BRISEL_BINARY_DIR;
  // The prefix test matches /tmp itself and paths under it, but not a name such as /tmpx.
  if (build == "/tmp" || build.rfind("/tmp/", 0) == 0) return "/var/tmp/brisel-test-rigs";
  return build + "/tests/supervisor/rigs";
}
}  // namespace

RigDir::RigDir() {
  std::string base = rig_base();
  fs::create_directories(base);
  std::string tmpl = base + "/rig-XXXXXX";
  // mkdtemp replaces the six X's in place, so tmpl becomes the created directory's path.
  if (mkdtemp(&tmpl[0]) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

RigDir::~RigDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

std::string RigDir::mkdir(const std::string& name) const {
  fs::create_directories(file(name));
  return file(name);
}

WatchRig::WatchRig() {
  root_.mkdir("bin");
  root_.mkdir("data");
  root_.mkdir("tmp");
  fs::copy_file(BRISEL_WATCH_BIN, bin() + "/dpi-watch");
}

WatchRig::~WatchRig() { stop(); }

void WatchRig::write_config(const std::string& json) const { write_file(bin() + "/config", json); }

void WatchRig::add_program(const std::string& name, const std::vector<std::string>& plan) const {
  fs::copy_file(BRISEL_WATCH_TESTPROG, bin() + "/" + name, fs::copy_options::overwrite_existing);
  std::string text;
  for (const auto& line : plan) text += line + "\n";
  write_file(bin() + "/plan-" + name, text);
}

std::vector<std::string> WatchRig::runs(const std::string& name) const {
  return split_lines(read_file(bin() + "/runs-" + name + ".log"));
}

bool WatchRig::wait_runs(const std::string& name, size_t count, double seconds) const {
  return wait_until(seconds, [&] { return runs(name).size() >= count; });
}

// argv is ns-run.sh, root and bin, then "faketime -f '+0 xN'" for N-times-faster time when speed
// is above 0, then ./dpi-watch and the caller's arguments. Each start gets a new output file, so
// output() reads only the latest one.
void WatchRig::start(const std::vector<std::string>& args, int speed, const std::string& leftover) {
  std::vector<std::string> argv = {std::string(BRISEL_WATCH_TEST_DIR) + "/ns-run.sh", root(), bin()};
  if (speed > 0) {
    argv.push_back("faketime");
    argv.push_back("-f");
    argv.push_back("+0 x" + std::to_string(speed));
  }
  argv.push_back("./dpi-watch");
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  if (!leftover.empty()) options.env.push_back("NS_LEFTOVER=" + leftover);
  std::string out = root_.file("watch-" + std::to_string(output_index_++) + ".out");
  child_ = start_program(argv[0], argv, out, options);
}

RunResult WatchRig::run_another(double seconds) const {
  RunOptions options;
  options.timeout_seconds = seconds;
  std::string script = std::string(BRISEL_WATCH_TEST_DIR) + "/ns-run.sh";
  return run_program(script, {script, root(), bin(), "./dpi-watch"}, options);
}

RunResult WatchRig::wait_exit(double seconds) { return wait_program(child_, seconds); }

void WatchRig::stop() {
  if (child_.pid <= 0) return;
  // The negative pid sends SIGKILL to the process group whose id is the child's pid; setting pid
  // to -1 afterwards makes a repeated stop do nothing.
  kill(-child_.pid, SIGKILL);
  int status;
  waitpid(child_.pid, &status, 0);
  child_.pid = -1;
}

std::string WatchRig::output() const { return read_file(child_.output_file); }

std::string WatchRig::event_log() const { return read_file(uci() + "/dpi-watch.run"); }

bool WatchRig::wait_output(const std::string& text, double seconds) const {
  return wait_until(seconds, [&] { return output().find(text) != std::string::npos; });
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Searching resumes one past each hit, so overlapping matches count: "aa" in "aaa" gives 2.
  for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
  return n;
}
