#pragma once
#include <memory>

extern "C" {
#include <lua.h>
}

// An engine: one Lua state running the agent script, owned by one thread
// and closed with it.
struct LuaStateCloser {
  void operator()(lua_State* L) const { lua_close(L); }
};
using LuaEngine = std::unique_ptr<lua_State, LuaStateCloser>;

// Builds a ready engine from the agent script in `lua_path`: standard
// libraries (with lfs and bit32), preloaded open-source modules, CENUM,
// native modules, the script's main chunk. Requires the globals lcmd_init
// and lcmd_runmsg to be functions. Returns nullptr otherwise.
LuaEngine lua_engine_create(const char* lua_path);

// Steps of the construction, exposed for the benchmark and the tests.
void open_standard_libs(lua_State* L);
void preload_open_libs(lua_State* L);
void cenum_register(lua_State* L);
void native_modules_register(lua_State* L);
