#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

struct lua_State;

// A bare Lua state with the standard libraries and c.crypto, and a log file
// of its own. Snippets run with `c` bound to the module and the helpers
// hex(s) and unhex(h) defined.
class LuaCryptoTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the snippet and returns its results; a nil result is "<nil>".
  // Fails the test when the snippet raises.
  std::vector<std::string> run(const std::string& code);
  // Sets a global string (raw bytes).
  void set_global(const char* name, const std::string& bytes);
  std::string log_text() const;

  TempDir dir_;
  lua_State* L_ = nullptr;
};

std::string unhex(const std::string& hex);
std::string hex(const std::string& bytes);
// A gzip member (or zlib stream with gzip = false) of `plain`.
std::string deflate_bytes(const std::string& plain, bool gzip);
