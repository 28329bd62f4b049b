// The supervisor with the real engine program and the example agent, and a
// script update sealed with brisel-seal.
#include <gtest/gtest.h>

#include <csignal>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/supervisor/watch_rig.h"

namespace {

constexpr const char* kWatchedEngine = R"({"__watch":{"processes":[{"base":"brisel-dpi-inner","excheck":true}]}})";

// The agent's "sys show" reply through the channel of the supervised daemon.
std::string show(const WatchRig& rig) {
  RunOptions options;
  options.timeout_seconds = 10;
  RunResult r = run_program(rig.bin() + "/zizi", {"zizi", "-T", rig.uci(), "sys", "show"}, options);
  return r.exit_status == 0 ? r.out : "";
}

bool shows(const WatchRig& rig, const std::string& part, double seconds = 20) {
  return wait_until(seconds, [&] { return show(rig).find(part) != std::string::npos; });
}

void install_engine(const WatchRig& rig) {
  install_program(rig.bin());
  install_example_agent(rig.bin());
  rig.write_config(kWatchedEngine);
}

TEST(WatchEngine, ScriptUpdateSealedByTheToolIsLoadedAfterRestart) {
  WatchRig rig;
  install_engine(rig);
  // The factory agent leaves a sealed update and exits with 131 once, as an
  // agent does after downloading one.
  std::string agent = read_file(rig.bin() + "/init.lua");
  std::string updated = agent;
  size_t at = updated.find("version = \"");
  ASSERT_NE(at, std::string::npos);
  updated.replace(at, updated.find('"', at + 11) - at + 1, "version = \"sealed-update\"");
  write_file(rig.root() + "/update.lua", updated);
  mkdir(rig.uci().c_str(), 0777);
  RunResult sealed = run_program(BRISEL_SEAL_BIN, {"brisel-seal", "seal", rig.root() + "/update.lua",
                                                   rig.uci() + "/ttupgrade.tgz"});
  ASSERT_EQ(sealed.exit_status, 0) << sealed.out;
  std::string package = read_file(rig.uci() + "/ttupgrade.tgz");
  write_file(rig.bin() + "/init.lua", agent + R"(
local factory_boot = lcmd_boot
function lcmd_boot(tmp_path, data_path)
  factory_boot(tmp_path, data_path)
  local uci = tmp_path .. "/ttupgrade.tgz"
  if io.open(uci, "rb") then os.exit(131) end
end
)");
  rig.start();
  ASSERT_TRUE(shows(rig, "sealed-update")) << rig.output();
  EXPECT_TRUE(shows(rig, "\"ret_code\":\t131"));
  EXPECT_EQ(read_file(rig.data() + "/psec"), package);
  EXPECT_EQ(read_file(rig.data() + "/.bootchk"), R"({"version":"23.7.20.15","luadata":1})");
  EXPECT_NE(rig.event_log().find(": brisel-dpi-inner exited normally with code(131)\n"), std::string::npos);
}

#ifndef BRISEL_SANITIZED
// Host pids of the processes running the file `exe`.
std::vector<pid_t> pids_running(const std::string& exe) {
  std::vector<pid_t> pids;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return pids;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = atoi(entry->d_name);
    if (pid <= 0) continue;
    char target[4096];
    std::string link = "/proc/" + std::string(entry->d_name) + "/exe";
    ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
    if (n > 0 && std::string(target, static_cast<size_t>(n)) == exe) pids.push_back(pid);
  }
  closedir(proc);
  return pids;
}
#endif

TEST(WatchEngine, StoppedDaemonIsRestartedWithItsExitStatus) {
#ifdef BRISEL_SANITIZED
  GTEST_SKIP() << "sped-up time (faketime preload) does not mix with sanitizers";
#else
  WatchRig rig;
  install_engine(rig);
  rig.start({}, 60);
  ASSERT_TRUE(shows(rig, "\"ret_code\"")) << rig.output();
  // The daemon renews its alive file, so the watch leaves it alone for
  // several sweeps (one every 2 s at this speed).
  sleep(7);
  EXPECT_EQ(rig.event_log(), rig.bin() + "\n");
  std::vector<pid_t> pids = pids_running(rig.bin() + "/brisel-dpi-inner");
  ASSERT_EQ(pids.size(), 1u);
  kill(pids[0], SIGTERM);
  ASSERT_TRUE(shows(rig, "\"ret_code\":\t15")) << rig.output();
  EXPECT_NE(rig.event_log().find(": brisel-dpi-inner exited normally with code(15)\n"), std::string::npos);
  EXPECT_NE(rig.output().find("Will restart normal prog after 10 secs\n"), std::string::npos);
#endif
}

}  // namespace
