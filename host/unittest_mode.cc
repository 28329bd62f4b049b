/*
 * Runs the script-side unit tests: it checks the root path, builds an engine from it, then calls
 * the global lcmd_unittest with each command-line argument pushed as a string. Every failure is
 * logged as fatal and ends the call.
 */
#include "host/unittest_mode.h"

#include "engine/log.h"
#include "host/lua_engine.h"

extern "C" {
#include <lauxlib.h>
}

void app_lcmd_unittest(const char* root_path, int argc, char** argv) {
  if (root_path == nullptr) {
    log_write(LOG_FATAL, "app_lcmd_unittest", "no root path, unit tests not run");
    return;
  }
  LuaEngine engine = lua_engine_create(root_path);
  if (!engine) {
    log_write(LOG_FATAL, "app_lcmd_unittest", "failed to build lua engine from %s, unit tests not run",
              root_path);
    return;
  }
  lua_State* L = engine.get();
  lua_getglobal(L, "lcmd_unittest");
  // The function is already on the stack, so room for argc more slots is asked for before pushing;
  // a huge argc is reported instead of overflowing the stack.
  if (!lua_checkstack(L, argc + 1)) {
    log_write(LOG_FATAL, "app_lcmd_unittest", "too many arguments (%d), unit tests not run", argc);
    return;
  }
  for (int i = 0; i < argc; ++i) lua_pushstring(L, argv[i]);
  if (lua_pcall(L, argc, 0, 0) != LUA_OK) {
    const char* err = lua_tostring(L, -1);
    log_write(LOG_FATAL, "app_lcmd_unittest", "pcall %s failed :%s", "lcmd_unittest",
              err ? err : "(error object is not a string)");
  }
}
