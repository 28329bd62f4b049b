#include <arpa/inet.h>
#include <cstdint>

#include "engine/log.h"
#include "modules/sys/net_query.h"
#include "modules/sys/sys_functions.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// inet_ntop writes into the caller's buffer, so engines on several threads
// never share a conversion result.
void push_dotted_quad(lua_State* L, uint32_t addr) {
  char text[INET_ADDRSTRLEN];
  in_addr in;
  in.s_addr = addr;
  inet_ntop(AF_INET, &in, text, sizeof text);
  lua_pushstring(L, text);
}

}  // namespace

// get_ipmask(ifname): address and netmask in dotted-quad form.
int lsys_get_ipmask(lua_State* L) {
  const char* ifname = luaL_checkstring(L, 1);
  uint32_t addr = 0;
  uint32_t netmask = 0;
  if (net_get_ipmask(ifname, &addr, &netmask) != 0) return 0;
  push_dotted_quad(L, addr);
  push_dotted_quad(L, netmask);
  return 2;
}

// get_mac(ifname): the 6-byte hardware address as a byte string.
int lsys_get_mac(lua_State* L) {
  const char* ifname = luaL_checkstring(L, 1);
  unsigned char mac[6];
  if (net_get_mac(ifname, mac) != 0) {
    log_write(LOG_ERROR, "lsys_getmac", "failed to get mac from %s", ifname);
    return 0;
  }
  lua_pushlstring(L, reinterpret_cast<const char*>(mac), sizeof mac);
  return 1;
}

int lsys_get_ifindex(lua_State* L) {
  const char* ifname = luaL_checkstring(L, 1);
  int index = 0;
  if (net_get_ifindex(ifname, &index) != 0) return 0;
  lua_pushinteger(L, index);
  return 1;
}
