#include "modules/sys/time_module.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sys/time.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Seconds since boot from "/proc/uptime", for kernels without the raw clock.
timespec uptime_from_proc() {
  timespec ts{0, 0};
  FILE* f = fopen("/proc/uptime", "r");
  if (f == nullptr) return ts;
  char line[128];
  if (fgets(line, sizeof line, f) != nullptr) {
    double v = atof(line);
    ts.tv_sec = static_cast<time_t>(v);
    ts.tv_nsec = static_cast<long>((v - static_cast<double>(ts.tv_sec)) * 1000000000.0);
  }
  fclose(f);
  return ts;
}

// The raw monotonic clock is not slewed by NTP, so intervals measured with
// it stay true while the router's wall clock is being corrected.
int ltime_get_uptime(lua_State* L) {
  timespec ts;
  if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) != 0) ts = uptime_from_proc();
  lua_pushinteger(L, static_cast<lua_Integer>(ts.tv_sec));
  lua_pushinteger(L, static_cast<lua_Integer>(ts.tv_nsec));
  return 2;
}

int ltime_gettimeofday(lua_State* L) {
  timeval tv{0, 0};
  gettimeofday(&tv, nullptr);
  lua_pushinteger(L, static_cast<lua_Integer>(tv.tv_sec));
  lua_pushinteger(L, static_cast<lua_Integer>(tv.tv_usec));
  return 2;
}

const luaL_Reg kTimeFunctions[] = {
    {"get_uptime", ltime_get_uptime},
    {"gettimeofday", ltime_gettimeofday},
    {nullptr, nullptr},
};

}  // namespace

int time_module_open(lua_State* L) {
  luaL_newlib(L, kTimeFunctions);
  return 1;
}
