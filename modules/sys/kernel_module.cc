#include "modules/sys/kernel_module.h"

#include <cstdint>
#include <cstdlib>

#include "modules/sys/protected_push.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

// The kernel engine interface is not present in a user-space build: the
// functions keep their names and shapes so that agent scripts written for
// both builds run unchanged.
namespace {

int lkernel_nothing(lua_State*) { return 0; }

// read(any, n, any): n zero bytes, as an absent kernel would deliver them.
int lkernel_read(lua_State* L) {
  if (lua_gettop(L) != 3) return 0;
  lua_Number n = luaL_checknumber(L, 2);
  // Truncated toward zero to 32 bits; out-of-range values count as negative.
  int32_t size = (n >= INT32_MIN && n <= INT32_MAX) ? static_cast<int32_t>(n) : -1;
  if (size < 0) return 0;
  char* buffer = static_cast<char*>(calloc(size > 0 ? size : 1, 1));
  if (buffer == nullptr) return 0;
  bool pushed = push_lstring_protected(L, buffer, static_cast<size_t>(size));
  free(buffer);
  if (!pushed) return lua_error(L);
  return 1;
}

int lkernel_get_engine(lua_State* L) {
  lua_newtable(L);
  return 1;
}

const luaL_Reg kKernelFunctions[] = {
    {"send", lkernel_nothing},
    {"call", lkernel_nothing},
    {"read", lkernel_read},
    {"set_engine", lkernel_nothing},
    {"get_engine", lkernel_get_engine},
    {nullptr, nullptr},
};

}  // namespace

int kernel_module_open(lua_State* L) {
  luaL_newlib(L, kKernelFunctions);
  return 1;
}
