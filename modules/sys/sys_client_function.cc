#include <cstdlib>
#include <cstring>

#include "channel/scli.h"
#include "modules/sys/protected_push.h"
#include "modules/sys/sys_functions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Pushes the outcome of a request, then frees both texts. A memory error
// while pushing is raised only after they are freed.
int push_outcome(lua_State* L, int rc, char* reply, char* error) {
  bool pushed;
  if (rc == 0) {
    // The reply is read up to its first NUL byte.
    const char* text = reply != nullptr ? reply : "";
    pushed = push_lstring_protected(L, text, strlen(text));
    if (pushed) lua_pushnil(L);
  } else {
    lua_pushnil(L);
    const char* text = error != nullptr ? error : "call failed";
    pushed = push_lstring_protected(L, text, strlen(text));
  }
  free(reply);
  free(error);
  if (!pushed) return lua_error(L);
  return 2;
}

}  // namespace

// lcmd_client(dir, word1 [, word2 [, word3]]): sends one command message
// to the agent listening in `dir`; returns reply, nil or nil, error text.
int lsys_lcmd_client(lua_State* L) {
  int top = lua_gettop(L);
  if (top < 2 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) return 0;
  const char* dir = lua_tostring(L, 1);
  const char* words[3] = {lua_tostring(L, 2), nullptr, nullptr};
  int nwords = 1;
  // Further words are taken while they are strings; anything else ends
  // the list.
  for (int arg = 3; arg <= top && arg <= 4 && lua_isstring(L, arg); ++arg)
    words[nwords++] = lua_tostring(L, arg);

  char* reply = nullptr;
  char* error = nullptr;
  int rc = scli_request(dir, nwords, const_cast<char**>(words), &reply, &error);
  return push_outcome(L, rc, reply, error);
}
