#pragma once
#include <string>

struct lua_State;

// A Lua state with the standard libraries and the five base modules, for
// tests that drive the native functions from Lua.
class LuaTestState {
 public:
  LuaTestState();
  ~LuaTestState();
  LuaTestState(const LuaTestState&) = delete;
  LuaTestState& operator=(const LuaTestState&) = delete;

  lua_State* get() const { return L_; }
  // Runs a chunk; returns "" when it ran through, else the error text.
  std::string run(const std::string& code);

 private:
  lua_State* L_;
};

// Routes log records to a file of its own while alive (level "info").
class LogCapture {
 public:
  explicit LogCapture(const std::string& path);
  ~LogCapture();
  std::string text() const;
  // How many records contain `needle`.
  int count(const std::string& needle) const;

 private:
  std::string path_;
};
