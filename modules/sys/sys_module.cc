/*
 * Builds the "c.sys" table from functions defined across the sys_*.cc files; luaL_newlib makes a
 * fresh table each time the opener runs.
 */
#include "modules/sys/sys_module.h"

#include "modules/sys/sys_functions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// The nullptr pair ends the list for luaL_newlib; a name listed twice keeps the later function.
const luaL_Reg kSysFunctions[] = {
    {"set_log", lsys_set_log},
    {"show_luav", lsys_show_luav},
    {"show_endian", lsys_show_endian},
    {"show_sysinfo", lsys_show_sysinfo},
    {"pidof", lsys_pidof},
    {"bkdr_hash_mod", lsys_bkdr_hash_mod},
    {"get_ipmask", lsys_get_ipmask},
    {"get_mac", lsys_get_mac},
    {"get_ifindex", lsys_get_ifindex},
    {"get_lan_brifname", lsys_get_lan_brifname},
    {"get_lua_signature", lsys_get_lua_signature},
    {"malloc_trim", lsys_malloc_trim},
    {"tmem_malloc", lsys_tmem_malloc},
    {"tmem_free", lsys_tmem_free},
    {"lcmd_client", lsys_lcmd_client},
    {nullptr, nullptr},
};

}  // namespace

int sys_module_open(lua_State* L) {
  luaL_newlib(L, kSysFunctions);
  return 1;
}
