/*
 * Small Lua functions of "c.sys" that report host facts: the log switch, a build stamp, byte
 * order, uname fields, a fixed bridge name and the bytecode signature; each returns at most one
 * value.
 */
#include <cstdint>
#include <cstring>
#include <sys/utsname.h>

#include "engine/log.h"
#include "host/luav_stamp.h"
#include "modules/sys/sys_functions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// set_log(level [, file]): a file argument that is not a string means none
// (a number is not taken for a file name).
int lsys_set_log(lua_State* L) {
  const char* level = luaL_checkstring(L, 1);
  const char* file = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : nullptr;
  log_set_level(level, file);
  return 0;
}

int lsys_show_luav(lua_State* L) {
  unsigned char stamp[4];
  luav_stamp_load(stamp);
  // lua_pushlstring keeps all 4 bytes even when some of them are zero.
  lua_pushlstring(L, reinterpret_cast<const char*>(stamp), sizeof stamp);
  return 1;
}

int lsys_show_endian(lua_State* L) {
  const uint32_t probe = 1;
  unsigned char first;
  // Copies the lowest-addressed byte of 1, which is 1 only on a little-endian host.
  memcpy(&first, &probe, 1);
  lua_pushstring(L, first == 1 ? "little" : "big");
  return 1;
}

int lsys_show_sysinfo(lua_State* L) {
  struct utsname info;
  bool ok = uname(&info) == 0;
  lua_newtable(L);
  // When uname fails the table stays empty rather than nil, so callers can index it without a
  // check.
  if (!ok) return 1;
  const struct {
    const char* key;
    const char* value;
  } fields[] = {
      {"sysname", info.sysname}, {"nodename", info.nodename}, {"release", info.release},
      {"version", info.version}, {"machine", info.machine},
  };
  for (const auto& field : fields) {
    lua_pushstring(L, field.value);
    lua_setfield(L, -2, field.key);
  }
  return 1;
}

int lsys_get_lan_brifname(lua_State* L) {
  lua_pushliteral(L, "br-lan");
  return 1;
}

int lsys_get_lua_signature(lua_State* L) {
  lua_pushliteral(L, LUA_SIGNATURE);
  return 1;
}
