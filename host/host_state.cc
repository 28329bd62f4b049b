#include "host/host_state.h"

extern "C" {
#include <lua.h>
}

HostState& host_state() {
  // Never destroyed: detached threads may still read it while the
  // process exits.
  static HostState* state = new HostState;
  return *state;
}

const char* lua_error_text(lua_State* L) {
  const char* text = lua_tostring(L, -1);
  return text != nullptr ? text : "(error object is not a string)";
}
