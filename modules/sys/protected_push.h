#pragma once
#include <cstddef>

struct lua_State;

// Pushes a copy of `len` bytes at `bytes` as a Lua string inside a
// protected call. Native functions that hold heap memory or a queue entry
// use it so that a memory error cannot skip their clean-up: on failure it
// returns false with the error object on the stack, and the caller frees
// what it holds and then re-raises with lua_error.
bool push_lstring_protected(lua_State* L, const char* bytes, size_t len);
