/*
 * Opens the native modules once per state: luaL_requiref runs an opener only when its name is not
 * yet loaded and pushes the module either way, so each call leaves five values on the stack.
 */
#include "modules/sys/base_modules.h"

#include "modules/sys/kernel_module.h"
#include "modules/sys/regex_module.h"
#include "modules/sys/sys_module.h"
#include "modules/sys/time_module.h"
#include "modules/thread/thread_module.h"

extern "C" {
#include <lauxlib.h>
}

void base_modules_register(lua_State* L) {
  luaL_requiref(L, "c.kernel", kernel_module_open, 0);
  luaL_requiref(L, "c.regex", regex_module_open, 0);
  luaL_requiref(L, "c.sys", sys_module_open, 0);
  luaL_requiref(L, "c.thread", thread_module_open, 0);
  luaL_requiref(L, "c.time", time_module_open, 0);
}
