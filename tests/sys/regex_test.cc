// c.regex match: first capture group of the first match, POSIX extended.
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"
#include "tests/sys/lua_test_state.h"

namespace {

struct MatchCase {
  const char* subject;
  const char* pattern;
  const char* expected;  // Lua expression
  const char* log;       // text expected in the log, or nullptr for none
};

const MatchCase kCases[] = {
    {"key=value", "=(.*)", "'value'", nullptr},
    {"abc", "abc", "nil", "regcomp (abc) failed: re_nsub is 0"},
    {"abc", "(x)?abc", "nil", nullptr},                  // group took no part
    {"a=", "=(.*)", "nil", nullptr},                     // empty capture
    {"xyz", "a(b)", "nil", nullptr},                     // no match, no record
    {"ABC", "a(b)c", "nil", nullptr},                    // case-sensitive
    {"a\\nb", "a(.)b", "'\\n'", nullptr},                // newline is ordinary
    {"k1=v1;k2=v2", "k2=([^;]*)", "'v2'", nullptr},
    {"x=1 y=2", "([a-z])=([0-9])", "'x'", nullptr},       // first group of first match
    {"abc", "(", "nil", "regcomp (() failed: "},
};

TEST(RegexMatch, CaseTable) {
  for (const MatchCase& c : kCases) {
    TempDir dir;
    LogCapture log(dir.file("log"));
    LuaTestState lua;
    std::string code = std::string("local got = require('c.regex').match('") + c.subject + "', '" +
                       c.pattern + "')\nassert(got == " + c.expected +
                       ", 'got ' .. tostring(got))";
    EXPECT_EQ(lua.run(code), "") << c.subject << " ~ " << c.pattern;
    if (c.log != nullptr) {
      EXPECT_EQ(log.count(std::string("[error][lregex_match]: ") + c.log), 1) << log.text();
    } else {
      EXPECT_EQ(log.text(), "") << c.pattern;
    }
  }
}

TEST(RegexMatch, ArgumentRules) {
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"lua(
    local re = require("c.regex")
    assert(select("#", re.match("abc")) == 0, "one argument")
    assert(select("#", re.match("a", "(a)", "x")) == 0, "three arguments")
    assert(re.match(123, "(2)") == "2", "number subject")
    local ok, err = pcall(re.match, {}, "(a)")
    assert(not ok and err:find("string expected"), tostring(err))
  )lua"), "");
}

}  // namespace
