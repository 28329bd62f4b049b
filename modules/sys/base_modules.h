#pragma once

struct lua_State;

// Registers the openers of "c.kernel", "c.regex", "c.sys", "c.thread" and
// "c.time", in this order, in the engine's loaded-modules table (no
// globals). Each opener leaves a copy of its module on the stack.
void base_modules_register(lua_State* L);
