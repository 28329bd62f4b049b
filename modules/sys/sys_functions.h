#pragma once

struct lua_State;

// The Lua functions of "c.sys", grouped by concern in the sys_*.cc files.

// sys_info_functions.cc
int lsys_set_log(lua_State* L);
int lsys_show_luav(lua_State* L);
int lsys_show_endian(lua_State* L);
int lsys_show_sysinfo(lua_State* L);
int lsys_get_lan_brifname(lua_State* L);
int lsys_get_lua_signature(lua_State* L);

// sys_proc_functions.cc
int lsys_pidof(lua_State* L);
int lsys_bkdr_hash_mod(lua_State* L);

// sys_net_functions.cc
int lsys_get_ipmask(lua_State* L);
int lsys_get_mac(lua_State* L);
int lsys_get_ifindex(lua_State* L);

// sys_memory_functions.cc
int lsys_malloc_trim(lua_State* L);
int lsys_tmem_malloc(lua_State* L);
int lsys_tmem_free(lua_State* L);

// sys_client_function.cc
int lsys_lcmd_client(lua_State* L);
