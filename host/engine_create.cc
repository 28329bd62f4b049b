/*
 * Assembles an agent engine: standard libraries plus lfs and bit32 are opened as globals,
 * open-source and native modules are preloaded, CENUM is set, then the script's main chunk runs
 * and its two entry points are checked.
 */
#include "host/lua_engine.h"

#include "host/script_load.h"

extern "C" {
#include <lauxlib.h>
#include <lfs.h>
#include <lualib.h>
}

namespace {

// luaL_openlibs' list, extended with lfs after debug, then bit32.
const luaL_Reg kStandardLibs[] = {
    {"_G", luaopen_base},
    {LUA_LOADLIBNAME, luaopen_package},
    {LUA_COLIBNAME, luaopen_coroutine},
    {LUA_TABLIBNAME, luaopen_table},
    {LUA_IOLIBNAME, luaopen_io},
    {LUA_OSLIBNAME, luaopen_os},
    {LUA_STRLIBNAME, luaopen_string},
    {LUA_MATHLIBNAME, luaopen_math},
    {LUA_UTF8LIBNAME, luaopen_utf8},
    {LUA_DBLIBNAME, luaopen_debug},
    {"lfs", luaopen_lfs},
    {LUA_BITLIBNAME, luaopen_bit32},
};

// The global is pushed and then popped, so the stack is unchanged whatever its type.
bool is_global_function(lua_State* L, const char* name) {
  bool ok = lua_getglobal(L, name) == LUA_TFUNCTION;
  lua_pop(L, 1);
  return ok;
}

}  // namespace

void open_standard_libs(lua_State* L) {
  for (const luaL_Reg& lib : kStandardLibs) {
    // The final 1 also makes each library a global; the copy that luaL_requiref leaves on the
    // stack is popped at once.
    luaL_requiref(L, lib.name, lib.func, 1);
    lua_pop(L, 1);
  }
}

LuaEngine lua_engine_create(const char* lua_path) {
  LuaEngine engine(luaL_newstate());
  lua_State* L = engine.get();
  if (L == nullptr) return nullptr;

  open_standard_libs(L);
  // Every module opener leaves a copy on the stack until the reset below.
  lua_checkstack(L, LUA_MINSTACK * 2);
  // Stack height before the module openers, restored only once the script has loaded and been
  // checked.
  int top = lua_gettop(L);
  preload_open_libs(L);
  cenum_register(L);
  native_modules_register(L);

  // Any nullptr return drops engine, whose closer calls lua_close.
  if (lcmd_load_file(L, lua_path) != 0) return nullptr;
  if (!is_global_function(L, "lcmd_init") || !is_global_function(L, "lcmd_runmsg")) return nullptr;
  lua_settop(L, top);
  return engine;
}
