#pragma once

struct lua_State;

// Opener of "c.time": get_uptime, gettimeofday.
int time_module_open(lua_State* L);
