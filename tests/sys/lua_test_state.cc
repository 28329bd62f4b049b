/*
 * Wraps a Lua state prepared with the standard libraries and the base modules, plus a log
 * redirection for checking logged records.
 */
#include "tests/sys/lua_test_state.h"

#include "engine/log.h"
#include "modules/sys/base_modules.h"
#include "tests/support/temp_dir.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

LuaTestState::LuaTestState() : L_(luaL_newstate()) {
  luaL_openlibs(L_);
  base_modules_register(L_);
  // Registration leaves values on the stack; tests start from an empty one.
  lua_settop(L_, 0);
}

LuaTestState::~LuaTestState() { lua_close(L_); }

std::string LuaTestState::run(const std::string& code) {
  std::string error;
  if (luaL_loadbuffer(L_, code.data(), code.size(), "=test") != LUA_OK ||
      lua_pcall(L_, 0, 0, 0) != LUA_OK) {
    const char* text = lua_tostring(L_, -1);
    // A non-string error value still yields non-empty text, so a failure never reads as success.
    error = text != nullptr ? text : "(error object is not a string)";
  }
  lua_settop(L_, 0);
  return error;
}

LogCapture::LogCapture(const std::string& path) : path_(path) {
  log_set_level("info", path_.c_str());
}

LogCapture::~LogCapture() { log_set_level("fatal", nullptr); }

std::string LogCapture::text() const { return read_file(path_); }

int LogCapture::count(const std::string& needle) const {
  std::string all = text();
  int n = 0;
  // Searching again from pos + 1 counts overlapping matches too.
  for (size_t pos = all.find(needle); pos != std::string::npos; pos = all.find(needle, pos + 1)) ++n;
  return n;
}
