#pragma once
// Small helpers for tests that build engines from scripts they write.
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "tests/support/temp_dir.h"

// The two entry functions every accepted script defines.
inline const char kRequiredFunctions[] = "function lcmd_init() end\nfunction lcmd_runmsg() end\n";

// Runs `code` as a chunk in L and returns its first result as text
// ("nil", "true", a number's or a string's text), or "error: ..." when it
// raises. The stack is left as it was.
inline std::string lua_eval(lua_State* L, const std::string& code) {
  int top = lua_gettop(L);
  std::string out;
  if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    out = std::string("error: ") + lua_tostring(L, -1);
  } else if (lua_isboolean(L, -1)) {
    out = lua_toboolean(L, -1) ? "true" : "false";
  } else if (lua_isnil(L, -1)) {
    out = "nil";
  } else {
    const char* s = luaL_tolstring(L, -1, nullptr);
    out = s ? s : "";
  }
  lua_settop(L, top);
  return out;
}
