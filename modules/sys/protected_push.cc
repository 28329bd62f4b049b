#include "modules/sys/protected_push.h"

extern "C" {
#include <lua.h>
}

namespace {

struct Bytes {
  const char* data;
  size_t len;
};

int push_bytes(lua_State* L) {
  const Bytes* bytes = static_cast<const Bytes*>(lua_touserdata(L, 1));
  lua_pushlstring(L, bytes->data, bytes->len);
  return 1;
}

}  // namespace

bool push_lstring_protected(lua_State* L, const char* bytes, size_t len) {
  Bytes arg{bytes, len};
  // Neither push allocates: a light C function and a light userdata.
  lua_pushcfunction(L, push_bytes);
  lua_pushlightuserdata(L, &arg);
  return lua_pcall(L, 1, 1, 0) == LUA_OK;
}
