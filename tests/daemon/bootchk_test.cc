// Which directory ".bootchk" selects for the agent script.
#include <gtest/gtest.h>

#include "host/bootchk.h"
#include "tests/support/temp_dir.h"

namespace {

struct BootchkCase {
  const char* content;  // nullptr: no file
  bool lua_from_data;
  bool sig_from_data;
};

class BootchkTest : public ::testing::TestWithParam<BootchkCase> {};

// Each case writes the file only when content is set, then checks which of the two directories
// bootchk_read copies into each path buffer.
TEST_P(BootchkTest, ChoosesTheDirectory) {
  TempDir dir;
  std::string root = dir.mkdir("root"), data = dir.mkdir("data");
  if (GetParam().content != nullptr) write_file(data + "/.bootchk", GetParam().content);
  char lua_path[kHostPathSize], sig_path[kHostPathSize];
  bootchk_read(data.c_str(), ".bootchk", root.c_str(), lua_path, sig_path);
  EXPECT_EQ(lua_path, GetParam().lua_from_data ? data : root);
  EXPECT_EQ(sig_path, GetParam().sig_from_data ? data : root);
}

// By this table, only a JSON object counts. luadata or sigdata selects the data directory for
// true, 1 or 1.5, but not for 2, "1", null or an object. The key matches regardless of case, and a
// repeated key whose first value is 1 still selects it.
INSTANTIATE_TEST_SUITE_P(
    Members, BootchkTest,
    ::testing::Values(BootchkCase{nullptr, false, false}, BootchkCase{"", false, false},
                      BootchkCase{"not json", false, false}, BootchkCase{"[1,2]", false, false},
                      BootchkCase{R"({"luadata":true})", true, false},
                      BootchkCase{R"({"luadata":1})", true, false},
                      BootchkCase{R"({"luadata":1.5})", true, false},
                      BootchkCase{R"({"luadata":"1"})", false, false},
                      BootchkCase{R"({"luadata":2,"sigdata":0})", false, false},
                      BootchkCase{R"({"luadata":false,"sigdata":true})", false, true},
                      BootchkCase{R"({"LuaData":true})", true, false},
                      BootchkCase{R"({"luadata":null,"sigdata":{}})", false, false},
                      BootchkCase{R"({"luadata":1,"luadata":0})", true, false}));

// With no data directory, both paths fall back to the root directory.
TEST(Bootchk, MissingDataPathKeepsTheRootPath) {
  TempDir dir;
  char lua_path[kHostPathSize], sig_path[kHostPathSize];
  bootchk_read(nullptr, ".bootchk", dir.path().c_str(), lua_path, sig_path);
  EXPECT_EQ(lua_path, dir.path());
  EXPECT_EQ(sig_path, dir.path());
}

}  // namespace
