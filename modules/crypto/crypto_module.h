#pragma once

struct lua_State;

// Registers the opener of "c.crypto" in package.loaded (no global) and
// leaves a copy of the module table on the stack.
void crypto_module_register(lua_State* L);

// The opener itself, for states that are not full engines.
int luaopen_c_crypto(lua_State* L);
