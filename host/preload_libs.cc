#include "host/lua_engine.h"

extern "C" {
#include <lauxlib.h>
#include <lua-cjson.h>

// Debian's LuaSocket headers include private headers it does not ship, so
// the three openers are declared here.
int luaopen_socket_core(lua_State* L);
int luaopen_socket_unix(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace {

// The open-source modules, in the order their openers run. They land in
// package.loaded only; none becomes a global. Add "pcap" after "cjson" and
// "pb" after "mime.core" here.
const luaL_Reg kOpenLibs[] = {
    {"cjson", luaopen_cjson},
    {"socket.core", luaopen_socket_core},
    {"socket.unix", luaopen_socket_unix},
    {"mime.core", luaopen_mime_core},
};

}  // namespace

void preload_open_libs(lua_State* L) {
  for (const luaL_Reg& lib : kOpenLibs) luaL_requiref(L, lib.name, lib.func, 0);
}
