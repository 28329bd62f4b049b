#include <cstdint>
#include <cstdlib>

#include "engine/log.h"
#include "modules/sys/malloc_trim_once.h"
#include "modules/sys/sys_functions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Registry key of a weak-keyed set of the engine's memory block userdata.
// tmem_free frees only what tmem_malloc made, so a userdata of another
// module passed by mistake is left alone instead of being freed.
const char kBlockSetKey = 0;

void push_block_set(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kBlockSetKey) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kBlockSetKey);
}

void remember_block(lua_State* L, int index) {
  index = lua_absindex(L, index);
  push_block_set(L);
  lua_pushvalue(L, index);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

bool is_block(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA) return false;
  index = lua_absindex(L, index);
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kBlockSetKey) != LUA_TTABLE) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushvalue(L, index);
  bool known = lua_rawget(L, -2) == LUA_TBOOLEAN;
  lua_pop(L, 2);
  return known;
}

}  // namespace

int lsys_malloc_trim(lua_State*) {
  malloc_trim_once();
  return 0;
}

// tmem_malloc(size): a userdata owning a zero-filled block of `size` bytes,
// or owning none when the block cannot be had (also returned then).
int lsys_tmem_malloc(lua_State* L) {
  if (lua_gettop(L) != 1 || !lua_isinteger(L, 1)) {
    log_write(LOG_ERROR, "tmem_malloc", "wrong format");
    return 0;
  }
  int32_t size = static_cast<int32_t>(static_cast<uint32_t>(lua_tointeger(L, 1)));
  // Every Lua allocation comes before the block, so a memory error cannot
  // leak it.
  void** box = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
  *box = nullptr;
  remember_block(L, -1);
  void* block = size >= 0 ? calloc(static_cast<size_t>(size), 1) : nullptr;
  if (block == nullptr) {
    log_write(LOG_ERROR, "tmem_malloc", "tmem malloc(%d) failed", size);
  }
  *box = block;
  return 1;
}

// tmem_free(block): frees the block once; later calls do nothing.
int lsys_tmem_free(lua_State* L) {
  if (lua_gettop(L) != 1) return 0;
  if (!is_block(L, 1)) return 0;
  void** box = static_cast<void**>(lua_touserdata(L, 1));
  free(*box);
  *box = nullptr;
  return 0;
}
