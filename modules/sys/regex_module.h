#pragma once

struct lua_State;

// Opener of "c.regex": match.
int regex_module_open(lua_State* L);
