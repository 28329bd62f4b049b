/*
 * Routes a command message to the agent. While the main engine has not been taken by the loop
 * thread, lcmd_runmsg is called directly under main_engine_lock. Afterwards the message goes over
 * the command channel in the saved tmp path. The flag is read once without the lock as a fast path
 * and again under it, because the loop thread may take the engine in between.
 */
#include <cstdio>

#include "channel/scli.h"
#include "engine/log.h"
#include "host/host_state.h"
#include "host/main_engine.h"

extern "C" {
#include <lua.h>
}

namespace {

int runmsg_by_channel(const char* msg, char** reply, char** errmsg) {
  char* words[] = {const_cast<char*>(msg)};
  // The message travels as a single argument word; scli_request fills reply and errmsg.
  if (scli_request(host_state().saved_tmp_path, 1, words, reply, errmsg) != 0) {
    log_write(LOG_ERROR, "app_lcmd_runmsg", "pcall runmsg failed");
    return -1;
  }
  return 0;
}

// Calls lcmd_runmsg(msg) on the main engine; the second result, when a
// string or number, is a failure text.
int runmsg_direct(lua_State* L, const char* msg) {
  int top = lua_gettop(L);
  int rc = 0;
  lua_getglobal(L, "lcmd_runmsg");
  lua_pushstring(L, msg);
  // Two results are requested, but only the second is inspected: a string or number there is a
  // failure text.
  if (lua_pcall(L, 1, 2, 0) != LUA_OK) {
    log_write(LOG_FATAL, "app_lcmd_runmsg", "pcall runmsg failed :%s", lua_error_text(L));
    rc = -1;
  } else if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    log_write(LOG_FATAL, "app_lcmd_runmsg", "runmsg return failed :%s", lua_tostring(L, -1));
    rc = -1;
  }
  lua_settop(L, top);
  return rc;
}

}  // namespace

int app_lcmd_runmsg(const char* msg, char** reply, char** errmsg) {
  HostState& host = host_state();
  if (host.engine_in_loop.load(std::memory_order_acquire)) return runmsg_by_channel(msg, reply, errmsg);

  std::unique_lock<std::mutex> guard(host.main_engine_lock);
  // The loop thread may have taken the engine while we waited for the lock.
  if (host.engine_in_loop.load(std::memory_order_acquire)) {
    guard.unlock();
    return runmsg_by_channel(msg, reply, errmsg);
  }
  // -2 while no engine has been published, for example when init failed.
  if (host.main_engine == nullptr) return -2;
  // The lock stays held for the whole call, so the loop thread cannot take the engine in the
  // middle of a message.
  return runmsg_direct(host.main_engine, msg);
}

void send_ret_code(int restart_code) {
  char msg[1024];
  snprintf(msg, sizeof(msg), "{\"subtype\":\"__svr_oper\", \"action\":\"set_ret_code\", \"ret_code\":%d}",
           restart_code);
  // The result code is ignored.
  app_lcmd_runmsg(msg, nullptr, nullptr);
}
