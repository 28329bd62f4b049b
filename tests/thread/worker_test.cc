// Workers started by c.thread run: real worker threads with engines of
// their own, built by the host from the agent script in a temp directory.
// The host's saved paths are set once per process by app_lcmd_init; ctest
// runs every test in a process of its own.
#include <gtest/gtest.h>

#include <string>

#include "host/lua_engine.h"
#include "host/main_engine.h"
#include "tests/support/temp_dir.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// The worker's side: lcmd_runmsg handles the message that run passed
// (it also receives the host's own set_log message first).
const char kAgent[] = R"lua(
thread = require("c.thread")
socket = require("socket.core")
function lcmd_boot() end
function lcmd_init() return true end
function lcmd_runmsg(text)
  local action = text:match('"action":"([%w_]+)"')
  local main = math.tointeger(tonumber(text:match('"main":(%-?%d+)')))
  local me = thread.self()
  if action == "echo" then
    thread.msgsend(main, "hello " .. me)
    while true do
      local m = thread.msgrecv(me)
      if m == "stop" then break end
      if m then thread.msgsend(main, "echo " .. m) else socket.sleep(0.001) end
    end
    thread.msgsend(main, "bye " .. me)
  elseif action == "block" then
    thread.msgsend(main, "blocking " .. me)
    while true do socket.sleep(0.01) end
  elseif action == "count" then
    -- Sends a numbered stream to main and checks the stream main sends back.
    local n = math.tointeger(tonumber(text:match('"n":(%d+)')))
    thread.msgsend(main, "ready " .. me)
    local sent, expected = 0, 1
    while sent < n or expected <= n do
      if sent < n then sent = sent + 1; thread.msgsend(main, me .. " " .. sent) end
      local m = thread.msgrecv(me)
      if m then
        if m ~= tostring(expected) then thread.msgsend(main, "disorder " .. me); return end
        expected = expected + 1
      end
    end
    thread.msgsend(main, "done " .. me)
  end
end
-- Main side helpers, used by the test's own engine.
function wait_for(recipient, wanted, seconds)
  local deadline = socket.gettime() + (seconds or 20)
  while socket.gettime() < deadline do
    local m = thread.msgrecv(recipient)
    if m then
      assert(m == wanted, "got " .. m .. ", wanted " .. wanted)
      return
    end
    socket.sleep(0.001)
  end
  error("timed out waiting for " .. wanted)
end
function wait_until_ended(id)
  local deadline = socket.gettime() + 20
  while thread.isalive(id) do
    assert(socket.gettime() < deadline, "worker still alive")
    socket.sleep(0.01)
  end
end
)lua";

// Each test gets a fresh temp directory holding the agent as init.lua, a host set up by
// app_lcmd_init, and a main engine built from the same directory.
class Workers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host builds each worker engine from this init.lua, so it must be written before
    // app_lcmd_init runs.
    write_file(dir_.file("init.lua"), kAgent);
    tmp_ = dir_.mkdir("tmp");
    // Three message texts, passed to app_lcmd_init with their count of 3.
    const char* msgs[] = {"{}", "", "{}"};
    ASSERT_EQ(app_lcmd_init(dir_.path().c_str(), tmp_.c_str(), nullptr,
                            dir_.file("config").c_str(), 3, msgs),
              0);
    // The main engine loads the same agent, which gives run access to thread, socket, wait_for and
    // wait_until_ended.
    main_ = lua_engine_create(dir_.path().c_str());
    ASSERT_TRUE(main_);
  }

  // Runs a chunk in the test's main engine; "" or the error text.
  std::string run(const std::string& code) {
    // Loading or calling stops at the first failure, leaving its message on top of the stack.
    lua_State* L = main_.get();
    std::string error;
    if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK)
      error = lua_tostring(L, -1);
    // Empties the stack so that every run starts with nothing left over from the call before it.
    lua_settop(L, 0);
    return error;
  }

  TempDir dir_;
  std::string tmp_;
  LuaEngine main_;
};

// Each run adds one to show_run_allcnt and returns a nonzero integer id that differs from the
// caller's. The 200 echoes must come back in sending order.
TEST_F(Workers, WorkerExchangesMessagesWithTheMainLoop) {
  EXPECT_EQ(run(R"lua(
    local me = thread.self()
    local before = thread.show_run_allcnt()
    local id = thread.run('{"action":"echo","main":' .. me .. '}')
    assert(math.type(id) == "integer" and id ~= 0 and id ~= me)
    assert(thread.show_run_allcnt() == before + 1)
    assert(thread.isalive(id) == true)
    wait_for(me, "hello " .. id)
    for i = 1, 200 do assert(thread.msgsend(id, "m" .. i)) end
    for i = 1, 200 do wait_for(me, "echo m" .. i) end
    thread.msgsend(id, "stop")
    wait_for(me, "bye " .. id)
    wait_until_ended(id)
  )lua"), "");
}

// Once a worker has ended, cancel still returns no values and isalive stays false, however many
// times they are called.
TEST_F(Workers, IsaliveAndCancelOnAnEndedWorkerAreHarmless) {
  EXPECT_EQ(run(R"lua(
    local me = thread.self()
    local id = thread.run('{"action":"echo","main":' .. me .. '}')
    wait_for(me, "hello " .. id)
    thread.msgsend(id, "stop")
    wait_for(me, "bye " .. id)
    wait_until_ended(id)
    for _ = 1, 3 do
      assert(select("#", thread.cancel(id)) == 0)
      assert(thread.isalive(id) == false)
    end
  )lua"), "");
}

// The block action never returns from its sleep loop, so only cancel can end it. The second cancel
// targets an ended worker.
TEST_F(Workers, CancelEndsAWorkerThatWaitsInsideTheScript) {
  EXPECT_EQ(run(R"lua(
    local me = thread.self()
    local id = thread.run('{"action":"block","main":' .. me .. '}')
    wait_for(me, "blocking " .. id)
    assert(thread.isalive(id))
    thread.cancel(id)
    wait_until_ended(id)
    thread.cancel(id)
  )lua"), "");
}

// A missing, nil or non-string first argument makes run return 0 without starting a worker, yet
// each of the three calls still counts.
TEST_F(Workers, RunWithoutAMessageStartsNothingButCounts) {
  EXPECT_EQ(run(R"lua(
    local before = thread.show_run_allcnt()
    assert(thread.run() == 0)
    assert(thread.run("ignored", {}) == 0)
    assert(thread.run(nil) == 0)
    assert(thread.show_run_allcnt() == before + 3)
  )lua"), "");
}

// A message for an id that no one reads stays queued while the worker engine is built and run.
// After hello is taken it is the only entry left.
TEST_F(Workers, QueuedMessagesSurviveAWorkerEngineBeingBuilt) {
  EXPECT_EQ(run(R"lua(
    local me = thread.self()
    thread.msgsend(424242, "kept")
    local id = thread.run('{"action":"echo","main":' .. me .. '}')
    wait_for(me, "hello " .. id)
    assert(thread.msgshow()[1].msg == "kept")
    thread.msgsend(id, "stop")
    wait_for(me, "bye " .. id)
    assert(thread.msgrecv(424242) == "kept")
  )lua"), "");
}

// Four workers and the main engine exchange numbered streams both ways
// through the one queue; nothing may be lost or reordered per recipient.
TEST_F(Workers, StressManyMessagesBothWays) {
  // On each pass, main sends one message to every worker still short of N and takes at most one
  // reply. ready lines are skipped, numbered lines must arrive in sequence for their sender, and
  // any other line must be done. The loop ends once all four workers are done, within 120 seconds.
  EXPECT_EQ(run(R"lua(
    local N, W = 5000, 4
    local me = thread.self()
    local ids, received, sent = {}, {}, {}
    for w = 1, W do
      local id = thread.run('{"action":"count","main":' .. me .. ',"n":' .. N .. '}')
      assert(id ~= 0)
      ids[w] = id
      received[id], sent[id] = 0, 0
    end
    local done = 0
    local deadline = socket.gettime() + 120
    while done < W do
      assert(socket.gettime() < deadline, "stress run timed out")
      for _, id in ipairs(ids) do
        if sent[id] < N then sent[id] = sent[id] + 1; thread.msgsend(id, tostring(sent[id])) end
      end
      local m = thread.msgrecv(me)
      if m then
        local from, seq = m:match("^(%-?%d+) (%d+)$")
        if from then
          from, seq = math.tointeger(tonumber(from)), math.tointeger(tonumber(seq))
          assert(seq == received[from] + 1, "main got " .. m)
          received[from] = seq
        elseif not m:match("^ready ") then
          assert(m:match("^done "), m)
          done = done + 1
        end
      end
    end
    for _, id in ipairs(ids) do assert(received[id] == N) ; wait_until_ended(id) end
    assert(next(thread.msgshow()) == nil)
  )lua"), "");
}

}  // namespace
