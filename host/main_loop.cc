#include "engine/log.h"
#include "host/host_state.h"
#include "host/main_engine.h"
#include "host/lua_engine.h"

extern "C" {
#include <lua.h>
}

void* app_lcmd_loop(void*) {
  HostState& host = host_state();
  lua_State* L;
  {
    // Taking the engine under the lock means no direct-route call is
    // still inside it once engine_in_loop is visible.
    std::lock_guard<std::mutex> guard(host.main_engine_lock);
    L = host.main_engine;
    if (L != nullptr) {
      lua_getglobal(L, "lcmd_errhandle");
      lua_getglobal(L, "lcmd_loop");
    }
    host.engine_in_loop.store(true, std::memory_order_release);
  }
  if (L == nullptr) return nullptr;

  if (lua_pcall(L, 0, 0, -2) != LUA_OK)
    log_write(LOG_FATAL, "app_lcmd_loop", "pcall %s failed :%s", "lcmd_loop", lua_error_text(L));
  log_write(LOG_FATAL, "app_lcmd_loop", "exit main loop");

  {
    std::lock_guard<std::mutex> guard(host.main_engine_lock);
    host.main_engine = nullptr;
  }
  LuaEngine closing(L);
  return nullptr;
}
