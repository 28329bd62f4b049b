/*
 * Gives each crypto test a fresh Lua state with the standard libraries and the crypto module
 * registered, plus a log file inside the test's temporary directory. run prepends a Lua prelude to
 * each snippet, runs it in protected mode and turns every returned value into a string. set_global
 * plants raw byte strings that a snippet can read. The free helpers convert between bytes and
 * lowercase hex, and build zlib or gzip streams as input for the inflaters.
 */
#include "tests/crypto/lua_crypto_fixture.h"

#include <zlib.h>

#include "engine/log.h"
#include "modules/crypto/crypto_module.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

namespace {

// Prepended to every snippet, so each snippet sees c, hex and unhex as locals.
const char kPrelude[] =
    "local c = require 'c.crypto'\n"
    "local function hex(s) return (s:gsub('.', function(ch) "
    "return string.format('%02x', ch:byte()) end)) end\n"
    "local function unhex(h) return (h:gsub('..', function(x) "
    "return string.char(tonumber(x, 16)) end)) end\n";

}  // namespace

void LuaCryptoTest::SetUp() {
  log_set_level("error", dir_.file("log").c_str());
  L_ = luaL_newstate();
  luaL_openlibs(L_);
  crypto_module_register(L_);
  lua_settop(L_, 0);
}

void LuaCryptoTest::TearDown() {
  lua_close(L_);
  log_set_level("fatal", nullptr);
}

std::vector<std::string> LuaCryptoTest::run(const std::string& code) {
  std::vector<std::string> results;
  std::string chunk = std::string(kPrelude) + code;
  // Clears leftovers so that only this snippet's return values are counted, from index 1.
  lua_settop(L_, 0);
  if (luaL_loadbuffer(L_, chunk.data(), chunk.size(), "test") != LUA_OK ||
      lua_pcall(L_, 0, LUA_MULTRET, 0) != LUA_OK) {
    // Both load errors and call errors leave their message on top of the stack.
    ADD_FAILURE() << "snippet failed: " << lua_tostring(L_, -1) << "\n" << code;
    return results;
  }
  for (int i = 1; i <= lua_gettop(L_); ++i) {
    size_t len = 0;
    // luaL_tolstring pushes a converted copy, which is popped again so the stack top, and with it
    // the loop bound, stays at the result count.
    const char* s = lua_isnil(L_, i) ? nullptr : luaL_tolstring(L_, i, &len);
    results.push_back(s ? std::string(s, len) : "<nil>");
    if (s) lua_pop(L_, 1);
  }
  return results;
}

void LuaCryptoTest::set_global(const char* name, const std::string& bytes) {
  lua_pushlstring(L_, bytes.data(), bytes.size());
  lua_setglobal(L_, name);
}

std::string LuaCryptoTest::log_text() const {
  return file_exists(dir_.file("log")) ? read_file(dir_.file("log")) : "";
}

std::string unhex(const std::string& hex) {
  std::string out;
  // Reads two digits at a time; an odd final digit is ignored.
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string deflate_bytes(const std::string& plain, bool gzip) {
  z_stream zs{};
  // Window bits 31 (15 plus 16) selects a gzip wrapper and 15 a zlib one, both at compression
  // level 9.
  deflateInit2(&zs, 9, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst case for the whole input, so a single Z_FINISH call can complete.
  std::string out(deflateBound(&zs, plain.size()) + 32, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  zs.avail_in = static_cast<uInt>(plain.size());
  zs.next_out = reinterpret_cast<Bytef*>(&out[0]);
  zs.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
  // Shrinks the buffer to the bytes actually produced.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}
