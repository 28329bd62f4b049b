#include "modules/sys/regex_module.h"

#include <regex.h>

#include "engine/log.h"
#include "modules/sys/protected_push.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

void log_regex_error(const char* what, const char* subject, int code, const regex_t* re) {
  char text[256];
  regerror(code, re, text, sizeof text);
  log_write(LOG_ERROR, "lregex_match", "%s (%s) failed: %s", what, subject, text);
}

// match(subject, pattern): the first capture group of the first match of
// a POSIX extended pattern, or nil. The pattern is compiled at every call.
int lregex_match(lua_State* L) {
  if (lua_gettop(L) != 2) return 0;
  const char* subject = luaL_checkstring(L, 1);
  const char* pattern = luaL_checkstring(L, 2);

  regex_t re;
  int rc = regcomp(&re, pattern, REG_EXTENDED);
  if (rc != 0) {
    log_regex_error("regcomp", pattern, rc, &re);
    lua_pushnil(L);
    return 1;
  }
  if (re.re_nsub == 0) {
    log_write(LOG_ERROR, "lregex_match", "regcomp (%s) failed: re_nsub is 0", pattern);
    regfree(&re);
    lua_pushnil(L);
    return 1;
  }

  regmatch_t slots[2];
  rc = regexec(&re, subject, 2, slots, 0);
  if (rc != 0) {
    if (rc != REG_NOMATCH) log_regex_error("regexec", subject, rc, &re);
    regfree(&re);
    lua_pushnil(L);
    return 1;
  }
  regfree(&re);

  // A group that took no part has offsets of -1; an empty one counts as none.
  const regmatch_t& group = slots[1];
  if (group.rm_so < 0 || group.rm_eo - group.rm_so <= 0) {
    lua_pushnil(L);
    return 1;
  }
  // Nothing is held any more, so a memory error may be raised directly.
  lua_pushlstring(L, subject + group.rm_so, static_cast<size_t>(group.rm_eo - group.rm_so));
  return 1;
}

const luaL_Reg kRegexFunctions[] = {
    {"match", lregex_match},
    {nullptr, nullptr},
};

}  // namespace

int regex_module_open(lua_State* L) {
  luaL_newlib(L, kRegexFunctions);
  return 1;
}
