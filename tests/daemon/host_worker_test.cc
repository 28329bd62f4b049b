// Message routing and worker threads inside one process. Each scenario
// runs in a forked child, since the host state is process-wide and set
// once; the child's exit status carries the verdict (and, in the
// AddressSanitizer build, LeakSanitizer's).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <pthread.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "host/host_state.h"
#include "host/main_engine.h"
#include "host/worker_thread.h"
#include "tests/support/process_run.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs `scenario` in a child process; returns its exit status.
int run_in_child(const std::function<int()>& scenario) {
  pid_t pid = fork();
  if (pid == 0) {
    int rc = scenario();
    fflush(nullptr);
    exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200 + WTERMSIG(status);
}

// Test agent: lcmd_runmsg records overlapping entries into the main engine
// in a file, "hold" keeps the engine for a while, "mark" writes a file,
// "block" sleeps until cancelled; a finaliser marks the engine's closing.
const char kAgent[] = R"lua(
local socket = require("socket.core")
local dir
local inside = 0
local closer = setmetatable({}, { __gc = function()
  if dir and worker then local f = io.open(dir .. "/closed", "a"); f:write("x"); f:close() end
end })
function lcmd_boot(tmp) dir = tmp end
function lcmd_init() return true end
function lcmd_runmsg(text)
  inside = inside + 1
  if inside > 1 then local f = io.open(dir .. "/overlap", "w"); f:close() end
  if text:find('"isthread"') then worker = true end
  local action = text:match('"action":"([%w_]+)"')
  if action == "hold" then socket.sleep(0.3) end
  if action == "mark" then local f = io.open(dir .. "/mark-" .. text:match('"n":(%d+)'), "w"); f:close() end
  if action == "set_conf" then local f = io.open(dir .. "/synced", "w"); f:close() end
  if action == "block" then
    local f = io.open(dir .. "/blocking", "w"); f:close()
    while true do socket.sleep(0.05) end
  end
  inside = inside - 1
  if action == "get_conf_master_sync" then return '{"subtype":"sys","action":"set_conf"}' end
end
function lcmd_loop()
  while true do
    local f = io.open(dir .. "/stop")
    if f then f:close() return end
    socket.sleep(0.05)
  end
end
)lua";

struct HostDirs {
  TempDir dir;
  std::string lua, tmp;
  HostDirs() : lua(dir.mkdir("lua")), tmp(dir.mkdir("tmp")) { write_file(lua + "/init.lua", kAgent); }
  int init() const {
    const char* msgs[] = {"{}", "", "{}"};
    return app_lcmd_init(lua.c_str(), tmp.c_str(), nullptr, (lua + "/config").c_str(), 3, msgs);
  }
};

char* message(const char* text) { return strdup(text); }

TEST(HostRouting, NoMainEngineGivesMinusTwo) {
  EXPECT_EQ(run_in_child([] { return app_lcmd_runmsg("{}", nullptr, nullptr) == -2 ? 0 : 1; }), 0);
}

TEST(HostRouting, WorkerNeverEntersTheMainEngineWhileTheMainThreadHoldsIt) {
  HostDirs dirs;
  int rc = run_in_child([&] {
    if (dirs.init() != 0) return 1;
    // The worker asks the main engine for its configuration on the direct
    // route while the main thread is inside the engine.
    std::thread main_user([] { app_lcmd_runmsg("{\"action\":\"hold\"}", nullptr, nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (lcmd_run_thread(message("{\"action\":\"mark\",\"n\":1}")) == 0) return 2;
    main_user.join();
    if (!wait_until(10, [&] { return file_exists(dirs.tmp + "/mark-1"); })) return 3;
    // The direct route reached the main engine but hands back no reply.
    if (file_exists(dirs.tmp + "/synced")) return 4;
    if (file_exists(dirs.tmp + "/overlap")) return 5;
    return wait_until(10, [&] { return file_exists(dirs.tmp + "/closed"); }) ? 0 : 6;
  });
  EXPECT_EQ(rc, 0);
}

TEST(HostRouting, WorkerRunsItsMessageWhenTheAgentDoesNotAnswer) {
  HostDirs dirs;
  int rc = run_in_child([&] {
    if (dirs.init() != 0) return 1;
    pthread_t loop;
    pthread_create(&loop, nullptr, app_lcmd_loop, nullptr);
    if (!wait_until(10, [] { return host_state().engine_in_loop.load(); })) return 2;
    // Nobody serves the channel: the configuration request fails, the
    // worker goes on with its own message.
    if (lcmd_run_thread(message("{\"action\":\"mark\",\"n\":2}")) == 0) return 3;
    if (!wait_until(10, [&] { return file_exists(dirs.tmp + "/mark-2"); })) return 4;
    if (file_exists(dirs.tmp + "/synced")) return 5;
    if (app_lcmd_runmsg("{}", nullptr, nullptr) != -1) return 6;  // channel route now
    write_file(dirs.tmp + "/stop", "");  // lcmd_loop returns, the loop thread closes the engine
    pthread_join(loop, nullptr);
    if (host_state().main_engine != nullptr) return 8;
    return wait_until(10, [&] { return file_exists(dirs.tmp + "/closed"); }) ? 0 : 7;
  });
  EXPECT_EQ(rc, 0);
}

TEST(HostRouting, CancelledWorkerReleasesEngineAndMessage) {
  HostDirs dirs;
  int rc = run_in_child([&] {
    if (dirs.init() != 0) return 1;
    pthread_t worker = lcmd_run_thread(message("{\"action\":\"block\"}"));
    if (worker == 0) return 2;
    if (!wait_until(10, [&] { return file_exists(dirs.tmp + "/blocking"); })) return 3;
    pthread_cancel(worker);
    // The clean-up closes the worker's engine, which runs its finaliser.
    return wait_until(10, [&] { return file_exists(dirs.tmp + "/closed"); }) ? 0 : 4;
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
