#pragma once
#include <cstddef>

struct lua_State;

// An output buffer held by a userdata on the Lua stack. Pushing the result
// string may raise a Lua error (out of memory), which unwinds by longjmp;
// the userdata's finaliser then frees the buffer, so nothing leaks and no
// C++ object is skipped.
struct OutBox {
  unsigned char* bytes;
};

// Pushes an empty box. Raises only when Lua itself is out of memory.
OutBox* out_box_push(lua_State* L);
// Gives the box a buffer of `size` bytes (at least one, so that an empty
// result still has an address). False when malloc fails.
bool out_box_alloc(OutBox* box, size_t size);
// Pushes the first `len` bytes as a Lua string, then frees the buffer.
void out_box_push_string(lua_State* L, OutBox* box, size_t len);
