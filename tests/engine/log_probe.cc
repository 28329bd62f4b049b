// Lua C module loaded by test agents through package.loadlib: reports the
// log setting of the program it was loaded into. Its log_get_conf reference
// is resolved against the program's exported symbols.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "engine/log.h"

namespace {

int probe_level(lua_State* L) {
  char level[16] = "";
  char file[4096] = "";
  log_get_conf(level, sizeof(level), file, sizeof(file));
  lua_pushstring(L, level);
  lua_pushstring(L, file);
  return 2;
}

}  // namespace

extern "C" int luaopen_log_probe(lua_State* L) {
  lua_newtable(L);
  lua_pushcfunction(L, probe_level);
  lua_setfield(L, -2, "level");
  return 1;
}
