/*
 * Builds a directory tree for each test and starts the daemon or the zizi command as child
 * processes. DaemonDirs creates bin, tmp and data under its own temporary root and installs the
 * program in bin. args then points the daemon at tmp and data, and start_daemon can preload
 * libfaketime so the daemon's clock runs faster.
 */
#include "tests/daemon/daemon_fixture.h"

#include <sys/stat.h>
#include <unistd.h>

DaemonDirs::DaemonDirs() {
  bin = root.mkdir("bin");
  tmp = root.mkdir("tmp");
  data = root.mkdir("data");
  install_program(bin);
}

std::vector<std::string> DaemonDirs::args(const std::vector<std::string>& extra) const {
  std::vector<std::string> a = {program(), "-T", tmp, "-D", data};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

namespace {
// The preload library itself, so that the daemon is our direct child and
// receives the signals the tests send (the faketime wrapper would not
// pass them on).
const char* faketime_library() {
  // The first readable path of these two wins; any other layout reports none.
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1"})
    if (access(p, R_OK) == 0) return p;
  return nullptr;
}
}  // namespace

bool faketime_usable() {
#ifdef BRISEL_NO_FAKETIME
  return false;
#else
  return faketime_library() != nullptr;
#endif
}


Background start_daemon(const DaemonDirs& dirs, const std::vector<std::string>& extra, int speedup) {
  std::vector<std::string> argv = dirs.args(extra);
  std::string out = dirs.root.file("daemon.out");
  if (speedup > 0) {
    RunOptions opt;
    // FAKETIME "+0 xN" keeps the current time but makes it advance N times as fast.
    opt.env = {std::string("LD_PRELOAD=") + faketime_library(),
               "FAKETIME=+0 x" + std::to_string(speedup)};
    return start_program(argv[0], argv, out, opt);
  }
  return start_program(argv[0], argv, out);
}

RunResult run_zizi(const DaemonDirs& dirs, const std::vector<std::string>& words) {
  // zizi is given only the tmp directory, where the channel socket lives.
  std::vector<std::string> argv = {dirs.bin + "/zizi", "-T", dirs.tmp};
  argv.insert(argv.end(), words.begin(), words.end());
  return run_program(argv[0], argv);
}
