#pragma once

struct lua_State;

// Opener of "c.sys": system and interface queries, a process search, a
// string hash, memory utilities, the log switch and the command client.
int sys_module_open(lua_State* L);
