#pragma once
#include <cstddef>

extern "C" {
#include <lua.h>
}

// Argument checks shared by the c.crypto functions. A string argument is
// anything lua_isstring accepts (numbers in their string form); an integer
// argument must have Lua's integer subtype.

inline bool args_are_strings(lua_State* L, int first, int last) {
  for (int i = first; i <= last; ++i)
    if (!lua_isstring(L, i)) return false;
  return true;
}

inline const unsigned char* arg_bytes(lua_State* L, int index, size_t* len) {
  return reinterpret_cast<const unsigned char*>(lua_tolstring(L, index, len));
}

// Logs "wrong format" under `tag` and returns no values.
int wrong_format(const char* tag);
