/*
 * Holds a malloc'd buffer in a Lua userdata whose finaliser frees it: push the box, allocate, fill
 * it, then push the string, which frees the buffer early.
 */
#include "modules/crypto/out_box.h"

#include <cstdlib>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

const char kOutBoxMeta[] = "c.crypto.outbox";

int out_box_gc(lua_State* L) {
  auto* box = static_cast<OutBox*>(lua_touserdata(L, 1));
  free(box->bytes);
  box->bytes = nullptr;
  return 0;
}

}  // namespace

OutBox* out_box_push(lua_State* L) {
  auto* box = static_cast<OutBox*>(lua_newuserdata(L, sizeof(OutBox)));
  box->bytes = nullptr;
  // Only the first push in a state creates the metatable and its __gc.
  if (luaL_newmetatable(L, kOutBoxMeta)) {
    lua_pushcfunction(L, out_box_gc);
    lua_setfield(L, -2, "__gc");
  }
  lua_setmetatable(L, -2);
  return box;
}

bool out_box_alloc(OutBox* box, size_t size) {
  box->bytes = static_cast<unsigned char*>(malloc(size > 0 ? size : 1));
  return box->bytes != nullptr;
}

void out_box_push_string(lua_State* L, OutBox* box, size_t len) {
  lua_pushlstring(L, reinterpret_cast<const char*>(box->bytes), len);
  free(box->bytes);
  // Nulled so the later finaliser does not free it twice.
  box->bytes = nullptr;
}
