// c.sys functions other than the process search, the interface queries
// and the command client.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/log.h"
#include "host/luav_stamp.h"
#include "modules/sys/bkdr_hash.h"
#include "modules/sys/malloc_trim_once.h"
#include "tests/support/temp_dir.h"
#include "tests/sys/lua_test_state.h"

namespace {

// show_endian and get_lan_brifname give fixed answers. The show_sysinfo fields other than sysname
// are only checked for type, because their values depend on the machine.
TEST(SysInfo, FixedAndSystemAnswers) {
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"(
    local sys = require("c.sys")
    assert(sys.show_endian() == "little")
    assert(sys.get_lan_brifname() == "br-lan")
    local info = sys.show_sysinfo()
    assert(info.sysname == "Linux", tostring(info.sysname))
    for _, k in ipairs({"nodename", "release", "version", "machine"}) do
      assert(type(info[k]) == "string", k)
    end
  )"), "");
}

// A chunk dumped by string.dump in this engine must begin with the same four bytes that
// get_lua_signature returns.
TEST(SysInfo, LuaSignatureOpensEveryPrecompiledChunk) {
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"(
    local sig = require("c.sys").get_lua_signature()
    assert(sig == "\27Lua" and #sig == 4)
    assert(string.dump(function(a) return a + 1 end):sub(1, 4) == sig)
  )"), "");
}

// Before any store the stamp reads as four zero bytes. After luav_stamp_store it comes back byte
// for byte in stored order, including the trailing zero byte.
TEST(SysInfo, ShowLuavReportsTheStampAsStored) {
  LuaTestState lua;
  EXPECT_EQ(lua.run("assert(require('c.sys').show_luav() == '\\0\\0\\0\\0')"), "");
  const unsigned char stamp[4] = {0x01, 0x02, 0xfe, 0x00};
  luav_stamp_store(stamp);
  EXPECT_EQ(lua.run("assert(require('c.sys').show_luav() == '\\1\\2\\254\\0')"), "");
}

// The file path is compared as a whole after log_get_conf copies the level and file back into
// fixed buffers.
TEST(SysSetLog, SetsLevelAndFileOrClearsTheFile) {
  TempDir dir;
  LuaTestState lua;
  std::string path = dir.file("agent.log");
  ASSERT_EQ(lua.run("require('c.sys').set_log('debug', '" + path + "')"), "");
  char level[32] = "";
  char file[4096] = "";
  log_get_conf(level, sizeof level, file, sizeof file);
  EXPECT_STREQ(level, "debug");
  EXPECT_EQ(path, file);

  // A non-string file means no file: records go to standard output again.
  ASSERT_EQ(lua.run("require('c.sys').set_log('warn', 5)"), "");
  // Clears the buffer first, so an old path left over from the earlier call cannot satisfy the
  // empty-file check.
  file[0] = '\0';
  log_get_conf(level, sizeof level, file, sizeof file);
  EXPECT_STREQ(level, "warn");
  EXPECT_STREQ(file, "");
  // Calling set_log with no level must raise a Lua error, so run returns a non-empty error text.
  EXPECT_NE(lua.run("require('c.sys').set_log()"), "");  // level is required
  // Leaves the logger at fatal with no file, so the debug and warn settings made here do not carry
  // into later tests in this process.
  log_set_level("fatal", nullptr);
}

// These expectations fit a result that is the raw hash reduced by the modulus plus one, with no
// reduction for modulus 0. For example, 8421827 % 100 + 1 = 28 and 8421827 + 1 = 8421828. An empty
// text gives 0 % 10 + 1 = 1.
TEST(BkdrHash, KnownValues) {
  EXPECT_EQ(bkdr_hash_mod("abc", 3, 100), 28u);
  EXPECT_EQ(bkdr_hash_mod("abc", 3, 0), 8421828u);
  EXPECT_EQ(bkdr_hash_mod("", 0, 10), 1u);
  // Bytes above 127 count as unsigned; the hash wraps at 32 bits.
  EXPECT_EQ(bkdr_hash_mod("\xff", 1, 0), 1u * 131u + 255u + 1u);
}

// A float modulus, a missing argument or a table text makes the Lua call return no values rather
// than raise an error. The text's full length counts, including an embedded zero byte.
TEST(BkdrHash, LuaArgumentRules) {
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"(
    local sys = require("c.sys")
    local function n(...) return select("#", ...) end
    assert(sys.bkdr_hash_mod("abc", 100) == 28)
    assert(sys.bkdr_hash_mod("abc", 0) == 8421828)
    assert(sys.bkdr_hash_mod("", 10) == 1)
    assert(math.type(sys.bkdr_hash_mod("abc", 100)) == "integer")
    assert(n(sys.bkdr_hash_mod("abc", 100.0)) == 0, "float modulus")
    assert(n(sys.bkdr_hash_mod("abc")) == 0, "one argument")
    assert(n(sys.bkdr_hash_mod({}, 10)) == 0, "table text")
    assert(sys.bkdr_hash_mod("a\0b", 0) ~= sys.bkdr_hash_mod("a", 0), "whole length")
    -- A negative modulus is taken as its low 32 bits, unsigned.
    assert(sys.bkdr_hash_mod("abc", -1) == 8421827 % 4294967295 + 1)
  )"), "");
}

// A negative size still yields a userdata, but with no metatable. Freeing it twice returns
// nothing, and the failure is logged exactly once.
TEST(MemoryBlock, NegativeSizeGivesAnEmptyBlockAndARecord) {
  TempDir dir;
  LogCapture log(dir.file("log"));
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"(
    local sys = require("c.sys")
    local b = sys.tmem_malloc(-1)
    assert(type(b) == "userdata" and getmetatable(b) == nil)
    assert(select("#", sys.tmem_free(b)) == 0)
    sys.tmem_free(b)
  )"), "");
  EXPECT_EQ(log.count("[error][tmem_malloc]: tmem malloc(-1) failed"), 1) << log.text();
}

TEST(MemoryBlock, AllocatesFreesOnceAndRefusesWrongArguments) {
  TempDir dir;
  LogCapture log(dir.file("log"));
  LuaTestState lua;
  EXPECT_EQ(lua.run(R"(
    local sys = require("c.sys")
    local function n(...) return select("#", ...) end
    local b = sys.tmem_malloc(4096)
    assert(type(b) == "userdata")
    sys.tmem_free(b)
    sys.tmem_free(b)                      -- second free does nothing
    assert(n(sys.tmem_malloc(5.0)) == 0, "float size")
    assert(n(sys.tmem_malloc()) == 0, "no size")
    assert(n(sys.tmem_malloc(1, 2)) == 0, "two sizes")
    sys.tmem_free(io.stdout)              -- another module's userdata is left alone
    assert(io.type(io.stdout) == "file")
    sys.tmem_free(b, b)                   -- two arguments: nothing
    local low = sys.tmem_malloc((1 << 32) + 8)  -- low 32 bits: 8 bytes
    assert(type(low) == "userdata")
    sys.tmem_free(low)
  )"), "");
  // Exactly three records are expected: the float size, the missing size and the two sizes. The
  // tmem_free calls with wrong arguments add none.
  EXPECT_EQ(log.count("[error][tmem_malloc]: wrong format"), 3) << log.text();
  // The size (1 << 32) + 8 is cut to its low 32 bits, 8, so the allocation succeeds and no
  // "failed" record appears.
  EXPECT_EQ(log.count("failed"), 0) << log.text();
}

// Eight threads race on the first call, and the Lua call then makes a ninth call.
TEST(MallocTrim, LookupRunsOncePerProcessUnderConcurrentFirstCalls) {
  TempDir dir;
  LogCapture log(dir.file("log"));
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back([] { malloc_trim_once(); });
  for (std::thread& t : threads) t.join();
  LuaTestState lua;
  EXPECT_EQ(lua.run("assert(select('#', require('c.sys').malloc_trim()) == 0)"), "");

  // The lookup record appears exactly once, whatever the race.
  EXPECT_EQ(log.count("[error][lsys_malloc_trim]: get malloc_trim("), 1) << log.text();
  // When the lookup found the function, each of the nine calls logs a trim record. When it did
  // not, none do.
  bool found = log.count("get malloc_trim((nil))") == 0;
  EXPECT_EQ(log.count("[info][lsys_malloc_trim]: trim memory"), found ? 9 : 0) << log.text();
}

}  // namespace
