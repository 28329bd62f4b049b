#include <cstdint>

#include "modules/sys/bkdr_hash.h"
#include "modules/sys/proc_find.h"
#include "modules/sys/sys_functions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// pidof(name [, pattern]): the first matching process id, or nil.
int lsys_pidof(lua_State* L) {
  if (lua_gettop(L) == 0) return 0;
  const char* name = luaL_checkstring(L, 1);
  const char* pattern = luaL_optstring(L, 2, nullptr);
  int pid = proc_find_pid(name, pattern);
  if (pid < 0) {
    lua_pushnil(L);
  } else {
    lua_pushinteger(L, pid);
  }
  return 1;
}

// bkdr_hash_mod(text, modulus): 1..modulus; the modulus must be a Lua
// integer (100.0 is refused).
int lsys_bkdr_hash_mod(lua_State* L) {
  if (lua_gettop(L) != 2 || !lua_isstring(L, 1) || !lua_isinteger(L, 2)) return 0;
  size_t len = 0;
  const char* text = lua_tolstring(L, 1, &len);
  uint32_t modulus = static_cast<uint32_t>(lua_tointeger(L, 2));
  lua_pushinteger(L, static_cast<lua_Integer>(bkdr_hash_mod(text, len, modulus)));
  return 1;
}
