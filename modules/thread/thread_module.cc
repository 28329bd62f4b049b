/*
 * Builds the c.thread module table from a fixed list of names and functions.
 */
#include "modules/thread/thread_module.h"

#include "modules/thread/thread_functions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// The null pair ends the list for luaL_newlib.
const luaL_Reg kThreadFunctions[] = {
    {"run", lthread_run},
    {"show_run_allcnt", lthread_show_run_allcnt},
    {"gettid", lthread_gettid},
    {"self", lthread_self},
    {"cancel", lthread_cancel},
    {"isalive", lthread_isalive},
    {"msgsend", lthread_msgsend},
    {"msgrecv", lthread_msgrecv},
    {"msgshow", lthread_msgshow},
    {"msgflush", lthread_msgflush},
    {nullptr, nullptr},
};

}  // namespace

// Each call leaves one new table on the Lua stack and reports it as one result.
int thread_module_open(lua_State* L) {
  luaL_newlib(L, kThreadFunctions);
  return 1;
}
