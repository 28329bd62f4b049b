/*
 * Tests engine creation: lua_engine_create loads a directory's script into a new Lua state,
 * prefers "psec" over init.lua, and returns a null engine unless the globals lcmd_init and
 * lcmd_runmsg are both functions after the script runs. build_from writes init.lua into a temp
 * directory and builds from it. Load failures are logged as fatal records on stdout, which tests
 * capture. Other tests check that rootpath is set before the script runs, that the stack is empty
 * after loading, that each engine has its own CENUM table, and that engines can be built from
 * several threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"

extern "C" {
#include <lualib.h>
}
#include "host/lua_engine.h"
#include "tests/host/engine_test_util.h"
#include "host/script_load.h"

namespace fs = std::filesystem;

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class EngineCreateTest : public testing::Test {
 protected:
  // A null LuaEngine means the directory's script was refused.
  LuaEngine build_from(const std::string& init_lua) {
    write_file(dir_.file("init.lua"), init_lua);
    return lua_engine_create(dir_.path().c_str());
  }
  TempDir dir_;
};

struct ScriptCase {
  const char* name;
  const char* script;
  bool accepted;
};

void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

class EngineAcceptanceTest : public EngineCreateTest,
                             public testing::WithParamInterface<ScriptCase> {};

TEST_P(EngineAcceptanceTest, EngineOnlyWhenBothEntryFunctionsAreFunctions) {
  // The captured output is thrown away; capturing only keeps fatal records out of the test log.
  CaptureStdout();  // load failures log a fatal record
  LuaEngine engine = build_from(GetParam().script);
  GetCapturedStdout();
  EXPECT_EQ(engine != nullptr, GetParam().accepted);
}

// A C function such as print is accepted, tables, numbers and strings are not, and locals are not
// globals. An error raised after both are defined still refuses the engine. A shebang line is a
// compile error.
INSTANTIATE_TEST_SUITE_P(
    Scripts, EngineAcceptanceTest,
    testing::Values(
        ScriptCase{"both", "function lcmd_init() end\nfunction lcmd_runmsg() end\n", true},
        ScriptCase{"both_as_closures", "lcmd_init = print\nlcmd_runmsg = function() end\n", true},
        ScriptCase{"no_runmsg", "function lcmd_init() end\n", false},
        ScriptCase{"runmsg_table", "function lcmd_init() end\nlcmd_runmsg = {}\n", false},
        ScriptCase{"no_init", "function lcmd_runmsg() end\n", false},
        ScriptCase{"init_number", "lcmd_init = 1\nfunction lcmd_runmsg() end\n", false},
        ScriptCase{"init_string", "lcmd_init = 'function'\nfunction lcmd_runmsg() end\n", false},
        ScriptCase{"only_locals", "local function lcmd_init() end\nlocal function lcmd_runmsg() end\n",
                   false},
        ScriptCase{"empty_file", "", false},
        ScriptCase{"syntax_error", "function lcmd_init( end\nfunction lcmd_runmsg() end\n", false},
        ScriptCase{"raises_after_defining", "function lcmd_init() end\nfunction lcmd_runmsg() end\n"
                                            "error('late failure')\n", false},
        ScriptCase{"shebang_line", "#!/usr/bin/lua\nfunction lcmd_init() end\nfunction lcmd_runmsg() end\n",
                   false}),
    [](const testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.name); });

TEST_F(EngineCreateTest, NoScriptGivesNoEngineAndNoRecord) {
  // The trace level would show any record at all; it is put back to fatal afterwards so the lower
  // level does not reach later tests.
  log_set_level("trace", nullptr);
  CaptureStdout();
  LuaEngine engine = lua_engine_create(dir_.path().c_str());
  std::string out = GetCapturedStdout();
  log_set_level("fatal", nullptr);
  EXPECT_EQ(engine, nullptr);
  EXPECT_EQ(out, "");
}

TEST_F(EngineCreateTest, CompileErrorIsLoggedInTheStringChunkForm) {
  CaptureStdout();
  LuaEngine engine = build_from("#!/usr/bin/lua\n" + std::string(kRequiredFunctions));
  std::string out = GetCapturedStdout();
  EXPECT_EQ(engine, nullptr);
  EXPECT_NE(out.find("][fatal][lcmd_load_file]: luaL_dofile init.lua failed :[string \"init.lua\"]:1:"),
            std::string::npos)
      << out;
}

TEST_F(EngineCreateTest, PsecIsPreferredOverInitLua) {
  // psec and init.lua both exist, and psec's globals win.
  write_file(dir_.file("psec"), std::string(kRequiredFunctions) + "chosen = 'psec'\n");
  LuaEngine engine = build_from(std::string(kRequiredFunctions) + "chosen = 'init.lua'\n");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(lua_eval(engine.get(), "return chosen"), "psec");
}

// "psec" is taken even when it is plain text that fails; init.lua is not
// tried afterwards, and the error names the chunk "psec".
TEST_F(EngineCreateTest, FailingPlainPsecIsNotReplacedByInitLua) {
  write_file(dir_.file("psec"), std::string(kRequiredFunctions) + "local x = nil\nreturn x.field\n");
  CaptureStdout();
  LuaEngine engine = build_from(kRequiredFunctions);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(engine, nullptr);
  EXPECT_NE(out.find("luaL_dofile psec failed :[string \"psec\"]:4: attempt to index a nil value"),
            std::string::npos)
      << out;
}

TEST_F(EngineCreateTest, PrecompiledChunkIsAccepted) {
  // A binary chunk is made in a separate state with lua_dump. The writer appends each block to the
  // string and returns 0 so dumping goes on. The bytes are then written as init.lua.
  lua_State* L = luaL_newstate();
  ASSERT_EQ(luaL_loadstring(L, "function lcmd_init() end\nfunction lcmd_runmsg() end\nkind = 'binary'"),
            LUA_OK);
  std::string bytes;
  lua_dump(
      L,
      [](lua_State*, const void* p, size_t n, void* ud) {
        static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
        return 0;
      },
      &bytes, 0);
  lua_close(L);
  LuaEngine engine = build_from(bytes);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(lua_eval(engine.get(), "return kind"), "binary");
}

TEST_F(EngineCreateTest, StackIsEmptyEvenWhenTheMainChunkReturnsValues) {
  // The main chunk returns three values, and the loader must not leave them on the stack.
  LuaEngine engine = build_from(std::string(kRequiredFunctions) + "return 1, 'two', {}\n");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(lua_gettop(engine.get()), 0);
}

TEST_F(EngineCreateTest, RootpathIsTheLuaPathAndIsSetBeforeTheScriptRuns) {
  // seen_while_loading copies rootpath during the chunk's own run, which proves it is set before
  // loading.
  LuaEngine engine = build_from(std::string(kRequiredFunctions) + "seen_while_loading = rootpath\n");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(lua_eval(engine.get(), "return rootpath"), dir_.path());
  EXPECT_EQ(lua_eval(engine.get(), "return seen_while_loading"), dir_.path());
}

TEST_F(EngineCreateTest, RootpathIsSetAlsoWhenTheScriptFails) {
  // lcmd_load_file returns -1 here. The test owns L and closes it, since no engine wraps it.
  write_file(dir_.file("init.lua"), "error('boom')\n");
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  CaptureStdout();
  EXPECT_EQ(lcmd_load_file(L, dir_.path().c_str()), -1);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(lua_eval(L, "return rootpath"), dir_.path());
  EXPECT_EQ(lua_gettop(L), 0);
  lua_close(L);
  EXPECT_NE(out.find("luaL_dofile init.lua failed :[string \"init.lua\"]:1: boom\n"), std::string::npos)
      << out;
}

TEST_F(EngineCreateTest, EachEngineHasItsOwnCenum) {
  LuaEngine first = build_from(kRequiredFunctions);
  ASSERT_NE(first, nullptr);
  // Changing the first engine's CENUM must not reach a second engine from the same directory,
  // which still sees 129 and no ADDED key.
  lua_eval(first.get(), "CENUM.APP_RETCODE_ERROR = 1; CENUM.ADDED = 5");
  EXPECT_EQ(lua_eval(first.get(), "return CENUM.APP_RETCODE_ERROR"), "1");
  LuaEngine second = lua_engine_create(dir_.path().c_str());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(lua_eval(second.get(), "return CENUM.APP_RETCODE_ERROR"), "129");
  EXPECT_EQ(lua_eval(second.get(), "return CENUM.ADDED"), "nil");
}

TEST_F(EngineCreateTest, CenumHoldsExactlyTheConstantsAsIntegers) {
  const std::vector<std::pair<const char*, long>> expected = {
      {"APP_RETCODE_NORMAL", 128}, {"APP_RETCODE_ERROR", 129}, {"APP_RETCODE_UPDATE", 130},
      {"APP_RETCODE_UPDATE_LUA", 131}, {"APP_RETCODE_UPDATE_SIG", 132}, {"APP_RETCODE_RESTORE", 160},
      {"APP_RETCODE_MEMORY_OVERLIMIT", 180}, {"COMM_BUSINESS_SN", 1}, {"COMM_BUSINESS_OUI", 4},
      {"COMM_BUSINESS_IPv4_MAC", 7}, {"COMM_BUSINESS_PPPOE_ACCOUNT", 8}, {"COMM_ACTION_UPLOAD", 2},
      {"COMM_ACTION_RESULT_OK", 256}, {"COMM_ACTION_RESULT_FAIL", 257},
      {"COMM_ACTION_RESULT_CKEY_ERROR", 258}, {"COMM_ACTION_CKEY_GET", 255},
      {"COMM_ACTION_COMMON_HEART", 512}, {"COMM_ACTION_GZIP_ACTION", 65535},
      {"COMM_ACTION_DEVOPS_DPI_INIT", 61441}, {"COMM_ACTION_DEVOPS_DPI_HEART", 61442},
      {"COMM_ACTION_DEVOPS_DPI_RESULT", 61443}, {"COMM_ACTION_DEVOPS_DPI_DATA", 61444},
      {"COMM_ACTION_DEVOPS_DPI_REQUEST", 61445}, {"COMM_ACTION_DEVOPS_DPI_SIGCOLLECT", 61446},
      {"COMM_ACTION_DEVOPS_DPI_ROUTE", 61447}, {"COMM_ACTION_DEVOPS_DPI_SIGCOLLECTLIST", 61448},
      {"COMM_ACTION_DEVOPS_DPI_SIGCOLLECT_UPDATE", 61449}, {"COMM_ACTION_UPLOAD_JSON", 15},
      {"COMM_ACTION_UPLOAD_MULTI_JSON", 31}, {"USERSPACE_ENGINE", 1},
      {"PCAP_SUPPORT_READ_PACKET_TIMEOUT", 1}, {"PSCAN_USE_FLASH_STORE", 1},
  };
  LuaEngine engine = build_from(kRequiredFunctions);
  ASSERT_NE(engine, nullptr);
  lua_State* L = engine.get();
  // Counting with pairs shows there are exactly 32 keys. math.type then shows that each value is
  // an integer, not a float.
  EXPECT_EQ(lua_eval(L, "local n = 0 for _ in pairs(CENUM) do n = n + 1 end return n"), "32");
  for (const auto& [name, value] : expected) {
    SCOPED_TRACE(name);
    EXPECT_EQ(lua_eval(L, std::string("return math.type(CENUM.") + name + ")"), "integer");
    EXPECT_EQ(lua_eval(L, std::string("return CENUM.") + name), std::to_string(value));
  }
}

// Worker threads build engines at any time, concurrently.
TEST(EngineConcurrencyTest, EnginesBuiltOnSeveralThreadsAtOnce) {
  TempDir dir;
  // Copies the example agent so that every thread loads the same files.
  for (const auto& entry : fs::directory_iterator(EXAMPLE_AGENT_DIR))
    fs::copy_file(entry.path(), dir.file(entry.path().filename().string()));
  std::atomic<int> built{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        LuaEngine engine = lua_engine_create(dir.path().c_str());
        // An engine counts only if it loaded and reports the example name; 4 threads times 5
        // builds gives the expected 20.
        if (engine && lua_eval(engine.get(), "return agent.config.name") == "example-agent") ++built;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(built.load(), 20);
}

}  // namespace
