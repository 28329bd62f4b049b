// What a fresh engine offers the agent script: the standard libraries with
// lfs and bit32 as globals, and the open-source modules in package.loaded
// only, found by require without any search.
#include <gtest/gtest.h>

#include <string>

#include "tests/host/engine_test_util.h"
#include "host/lua_engine.h"

namespace {

// The script clears the search paths before it requires anything, so a
// module that was not registered cannot be found on disk instead.
const char kRequiringScript[] = R"(
package.path = ""
package.cpath = ""
local cjson = require("cjson")
local socket_core = require("socket.core")
require("socket.unix")
require("mime.core")
decoded_at_load = cjson.decode('{"Answer":"yes"}').Answer
function lcmd_init() end
function lcmd_runmsg() end
)";

class EngineModulesTest : public testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_.file("init.lua"), kRequiringScript);
    engine_ = lua_engine_create(dir_.path().c_str());
    ASSERT_NE(engine_, nullptr);
  }
  std::string eval(const std::string& code) { return lua_eval(engine_.get(), code); }
  TempDir dir_;
  LuaEngine engine_;
};

TEST_F(EngineModulesTest, MainChunkRequiresPreloadedModulesAtLoadTime) {
  EXPECT_EQ(eval("return decoded_at_load"), "yes");
}

class PreloadedModuleTest : public EngineModulesTest, public testing::WithParamInterface<const char*> {};

TEST_P(PreloadedModuleTest, InLoadedTableButNotAGlobal) {
  std::string name = GetParam();
  EXPECT_EQ(eval("return type(package.loaded['" + name + "'])"), "table");
  EXPECT_EQ(eval("return require('" + name + "') == package.loaded['" + name + "']"), "true");
  EXPECT_EQ(eval("return rawget(_G, '" + name + "')"), "nil");
}

INSTANTIATE_TEST_SUITE_P(OpenSource, PreloadedModuleTest,
                         testing::Values("cjson", "socket.core", "socket.unix", "mime.core"));

TEST_F(EngineModulesTest, CjsonIsNotAGlobalButWorksThroughRequire) {
  EXPECT_EQ(eval("return cjson"), "nil");
  EXPECT_EQ(eval("return require('cjson').encode({1,2})"), "[1,2]");
}

class GlobalLibraryTest : public EngineModulesTest, public testing::WithParamInterface<const char*> {};

TEST_P(GlobalLibraryTest, GlobalAndTheSameTableInLoaded) {
  std::string name = GetParam();
  EXPECT_EQ(eval("return type(" + name + ")"), "table");
  EXPECT_EQ(eval("return package.loaded['" + name + "'] == " + name), "true");
}

INSTANTIATE_TEST_SUITE_P(Standard, GlobalLibraryTest,
                         testing::Values("_G", "package", "coroutine", "table", "io", "os", "string",
                                         "math", "utf8", "debug", "lfs", "bit32"));

TEST_F(EngineModulesTest, LfsAndBit32Work) {
  EXPECT_EQ(eval("return require('lfs') == lfs"), "true");
  EXPECT_EQ(eval("return lfs.attributes(rootpath, 'mode')"), "directory");
  EXPECT_EQ(eval("return bit32.band(0xff, 0x0f)"), "15");
  EXPECT_EQ(eval("return bit32.bnot(0)"), "4294967295");
}

TEST_F(EngineModulesTest, CenumIsAGlobalTable) {
  EXPECT_EQ(eval("return CENUM.APP_RETCODE_ERROR"), "129");
}

}  // namespace
