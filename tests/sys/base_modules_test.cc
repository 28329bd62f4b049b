// Registration of the five base modules and the c.kernel and c.time
// functions, driven from Lua.
#include <gtest/gtest.h>

#include <ctime>

#include "modules/sys/base_modules.h"
#include "tests/sys/lua_test_state.h"

extern "C" {
#include <lua.h>
}

namespace {

// Each module must be in package.loaded, require must hand back that same table, and no global
// named c or c.sys may appear.
TEST(BaseModules, RegistersFiveModulesInOrderWithoutGlobals) {
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"(
    for _, name in ipairs({"c.kernel", "c.regex", "c.sys", "c.thread", "c.time"}) do
      assert(type(package.loaded[name]) == "table", name .. " not loaded")
      assert(require(name) == package.loaded[name], name .. " not the same table")
    end
    assert(rawget(_G, "c") == nil and rawget(_G, "c.sys") == nil, "a global was set")
  )"), "");
}

TEST(BaseModules, EachOpenerLeavesOneCopyOnTheStack) {
  LuaTestState lua;
  lua_State* L = lua.get();
  // LuaTestState leaves the stack empty, so the five tables pushed here occupy indices 1 to 5.
  base_modules_register(L);  // again, on an empty stack
  ASSERT_EQ(lua_gettop(L), 5);
  lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
  const char* names[] = {"c.kernel", "c.regex", "c.sys", "c.thread", "c.time"};
  for (int i = 0; i < 5; ++i) {
    lua_getfield(L, -1, names[i]);
    // With _LOADED at index 6, module i must be the same table as stack slot i+1, e.g. c.regex at
    // slot 2.
    EXPECT_TRUE(lua_rawequal(L, -1, i + 1)) << names[i];
    lua_pop(L, 1);
  }
  lua_settop(L, 0);
}

// send, call and set_engine return nothing; get_engine returns a new empty table on each call, so
// two calls give unequal tables.
TEST(KernelModule, FunctionsHaveTheirFixedResults) {
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"(
    local k = require("c.kernel")
    local function n(...) return select("#", ...) end
    assert(n(k.send(1, 2)) == 0 and n(k.call("x")) == 0 and n(k.set_engine({})) == 0)
    local a, b = k.get_engine(), k.get_engine()
    assert(type(a) == "table" and next(a) == nil and a ~= b, "get_engine: new empty table")
  )"), "");
}

// read gives a string of that many zero bytes only with exactly three arguments; 2.9 becomes 2 and
// "3" becomes 3, a negative length or 2^40 gives nothing, and a non-numeric string raises an
// error.
TEST(KernelModule, ReadGivesZeroBytesOnlyWithThreeArguments) {
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"(
    local k = require("c.kernel")
    local function n(...) return select("#", ...) end
    assert(k.read(nil, 4, nil) == "\0\0\0\0", "four zero bytes")
    assert(k.read(nil, 0, nil) == "", "zero length")
    assert(k.read(nil, 2.9, nil) == "\0\0", "truncated toward zero")
    assert(k.read(nil, "3", nil) == "\0\0\0", "numeric string")
    assert(n(k.read(nil, 4)) == 0, "two arguments")
    assert(n(k.read(nil, 4, nil, nil)) == 0, "four arguments")
    assert(n(k.read(nil, -1, nil)) == 0, "negative length")
    assert(n(k.read(nil, 2^40, nil)) == 0, "beyond 32 bits")
    local ok, err = pcall(k.read, nil, "x", nil)
    assert(not ok and err:find("number expected"), tostring(err))
  )"), "");
}

TEST(TimeModule, UptimeFollowsTheRawMonotonicClock) {
  LuaTestState lua;
  timespec before;
  clock_gettime(CLOCK_MONOTONIC_RAW, &before);
  ASSERT_EQ(lua.run("s, ns = require('c.time').get_uptime()"), "");
  timespec after;
  clock_gettime(CLOCK_MONOTONIC_RAW, &after);
  lua_State* L = lua.get();
  // The two globals land at stack indices 1 and 2 because run leaves the stack empty.
  lua_getglobal(L, "s");
  lua_getglobal(L, "ns");
  ASSERT_TRUE(lua_isinteger(L, 1) && lua_isinteger(L, 2));
  // Seconds plus nanoseconds as one long double, e.g. 5 s and 250000000 ns give 5.25, must lie
  // between the two raw monotonic readings taken around the call.
  long double got = lua_tointeger(L, 1) + lua_tointeger(L, 2) / 1e9L;
  EXPECT_GE(got, before.tv_sec + before.tv_nsec / 1e9L);
  EXPECT_LE(got, after.tv_sec + after.tv_nsec / 1e9L);
  EXPECT_LT(lua_tointeger(L, 2), 1000000000);
}

TEST(TimeModule, GettimeofdayGivesSecondsAndMicroseconds) {
  LuaTestState lua;
  time_t before = time(nullptr);
  ASSERT_EQ(lua.run("s, us = require('c.time').gettimeofday()"), "");
  time_t after = time(nullptr);
  lua_State* L = lua.get();
  lua_getglobal(L, "s");
  lua_getglobal(L, "us");
  ASSERT_TRUE(lua_isinteger(L, 1) && lua_isinteger(L, 2));
  // time() before and after bound the seconds, and the microseconds must lie in 0 to 999999.
  EXPECT_GE(lua_tointeger(L, 1), before);
  EXPECT_LE(lua_tointeger(L, 1), after);
  EXPECT_GE(lua_tointeger(L, 2), 0);
  EXPECT_LT(lua_tointeger(L, 2), 1000000);
}

}  // namespace
