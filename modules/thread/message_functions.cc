#include "modules/sys/protected_push.h"
#include "modules/thread/message_queue.h"
#include "modules/thread/thread_functions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Builds msgshow's array from a snapshot; run in protected mode so that the
// snapshot is freed even when a table cannot be allocated.
int build_message_array(lua_State* L) {
  const MessageSnapshot* snap = static_cast<const MessageSnapshot*>(lua_touserdata(L, 1));
  lua_createtable(L, static_cast<int>(snap->count), 0);
  for (size_t i = 0; i < snap->count; ++i) {
    const MessageEntry& entry = snap->entries[i];
    lua_createtable(L, 0, 2);
    lua_pushinteger(L, static_cast<lua_Integer>(entry.recipient));
    lua_setfield(L, -2, "pthid");
    lua_pushlstring(L, entry.text, entry.length);
    lua_setfield(L, -2, "msg");
    lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
  }
  return 1;
}

}  // namespace

// msgsend(id, text): queues a copy of `text` for thread id `id`.
int lthread_msgsend(lua_State* L) {
  if (lua_gettop(L) != 2 || !lua_isinteger(L, 1) || !lua_isstring(L, 2)) {
    lua_pushboolean(L, 0);
    return 1;
  }
  size_t length = 0;
  const char* text = lua_tolstring(L, 2, &length);  // may convert a number
  MessageEntry* entry = message_entry_new(lua_tointeger(L, 1), text, length);
  if (entry == nullptr) {
    lua_pushboolean(L, 0);
    return 1;
  }
  message_queue_push(entry);
  lua_pushboolean(L, 1);
  return 1;
}

// msgrecv(id): the oldest message for `id`, or nil; never waits.
int lthread_msgrecv(lua_State* L) {
  if (lua_gettop(L) != 1 || !lua_isinteger(L, 1)) return 0;
  MessageEntry* entry = message_queue_take(lua_tointeger(L, 1));
  if (entry == nullptr) {
    lua_pushnil(L);
    return 1;
  }
  if (!push_lstring_protected(L, entry->text, entry->length)) {
    // Not delivered: it goes back as the oldest for its recipient.
    message_queue_put_back(entry);
    return lua_error(L);
  }
  message_entry_free(entry);
  return 1;
}

// msgshow(): {{pthid = id, msg = text}, ...} oldest first; the queue is
// left as it is.
int lthread_msgshow(lua_State* L) {
  MessageSnapshot snap;
  if (!message_queue_snapshot(&snap)) return luaL_error(L, "not enough memory");
  lua_pushcfunction(L, build_message_array);
  lua_pushlightuserdata(L, &snap);
  bool built = lua_pcall(L, 1, 1, 0) == LUA_OK;
  message_snapshot_free(&snap);
  if (!built) return lua_error(L);
  return 1;
}

int lthread_msgflush(lua_State*) {
  message_queue_flush();
  return 0;
}
