/*
 * Prepares a worker engine before its own message runs. thread_set_log sends the current log
 * level, and the file when one is set, as a set_log JSON message. thread_sync_conf fetches the
 * agent's configuration through app_lcmd_runmsg and replays the reply. Both go through
 * worker_runmsg, which leaves the stack as it found it.
 */
#include "host/worker_prepare.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "engine/log.h"
#include "host/host_state.h"
#include "host/main_engine.h"

extern "C" {
#include <lua.h>
}

namespace {

// Calls the worker's lcmd_runmsg(msg) with no results; logs a raised
// error under `func`.
int worker_runmsg(lua_State* L, const char* msg, const char* func) {
  int top = lua_gettop(L);
  lua_getglobal(L, "lcmd_runmsg");
  lua_pushstring(L, msg);
  int rc = 0;
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    log_write(LOG_FATAL, func, "pcall %s failed :%s", "lcmd_runmsg", lua_error_text(L));
    rc = -1;
  }
  // Restores the stack height so the error object left by a failed pcall does not pile up across
  // calls.
  lua_settop(L, top);
  return rc;
}

}  // namespace

int thread_set_log(lua_State* L) {
  char level[32] = "";
  char file[4096] = "";
  log_get_conf(level, sizeof(level), file, sizeof(file));
  char msg[4256];
  // An empty file name means none is set, so the file key is left out of the message.
  if (file[0] != '\0')
    snprintf(msg, sizeof(msg),
             "{\"subtype\":\"sys\",\"action\":\"set_log\",\"isthread\":true,\"tag\":\"[thread]\","
             "\"level\":\"%s\",\"file\":\"%s\"}",
             level, file);
  else
    snprintf(msg, sizeof(msg),
             "{\"subtype\":\"sys\",\"action\":\"set_log\",\"isthread\":true,\"tag\":\"[thread]\","
             "\"level\":\"%s\"}",
             level);
  return worker_runmsg(L, msg, "thread_set_log");
}

int thread_sync_conf(lua_State* L) {
  char* text = nullptr;
  int rc = app_lcmd_runmsg("{\"subtype\":\"sys\",\"action\":\"get_conf_master_sync\"}", &text, nullptr);
  // Owned here so that a cancelled worker (unwound on glibc) frees it too.
  std::unique_ptr<char, decltype(&free)> reply(text, &free);
  if (rc != 0 || !reply) return -1;
  return worker_runmsg(L, reply.get(), "thread_sync_conf");
}
