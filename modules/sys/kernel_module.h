#pragma once

struct lua_State;

// Opener of "c.kernel": send, call, read, set_engine, get_engine.
int kernel_module_open(lua_State* L);
