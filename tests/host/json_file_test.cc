/*
 * Checks json_read_file against real files. A parameterised table pairs file contents with whether
 * a tree comes back. Two single tests check that only the first JSON value counts, and that a
 * directory or a null path gives nullptr. Every returned tree is held in a JsonTree, so
 * cJSON_Delete frees it when the test ends.
 */
#include "common/json_file.h"

#include <gtest/gtest.h>

#include <cJSON.h>
#include <memory>
#include <string>

#include "common/json_member.h"
#include "tests/support/temp_dir.h"

namespace {

struct JsonDeleter {
  void operator()(cJSON* j) const { cJSON_Delete(j); }
};
using JsonTree = std::unique_ptr<cJSON, JsonDeleter>;

// One row of the table: name labels the generated test, content is written to .bootchk unless it
// is nullptr, and parsed says whether a tree is expected.
struct FileCase {
  const char* name;
  const char* content;  // nullptr: no file at all
  bool parsed;
};

// Lets gtest show a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class JsonReadFileTest : public testing::TestWithParam<FileCase> {};

TEST_P(JsonReadFileTest, TreeOnlyForAFileThatStartsWithJson) {
  TempDir dir;
  std::string path = dir.file(".bootchk");
  if (GetParam().content != nullptr) write_file(path, GetParam().content);
  JsonTree tree(json_read_file(path.c_str()));
  EXPECT_EQ(tree != nullptr, GetParam().parsed);
}

// A tree needs the file to start with a complete JSON value. Text after it, even a second value,
// is accepted, while a cut-off object or only whitespace gives none.
INSTANTIATE_TEST_SUITE_P(
    Files, JsonReadFileTest,
    testing::Values(FileCase{"missing", nullptr, false}, FileCase{"empty", "", false},
                    FileCase{"not_json", "luadata=1\n", false},
                    FileCase{"cut_off", "{\"luadata\": 1", false},
                    FileCase{"only_blanks", "  \n", false},
                    FileCase{"object", "{\"luadata\": 1}", true},
                    FileCase{"trailing_text", "{\"luadata\": 1} and more", true},
                    FileCase{"two_values", "{\"a\":1}{\"b\":2}", true},
                    FileCase{"top_level_array", "[1,2]", true}),
    [](const testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST(JsonReadFileTest, TrailingTextIsIgnoredAndTheFirstValueKept) {
  TempDir dir;
  std::string path = dir.file(".bootchk");
  // The key is written "LuaData" but looked up as "luadata", so this also relies on the member
  // lookups ignoring letter case.
  write_file(path, "{\"LuaData\": 1, \"sigdata\": true}\ngarbage {");
  JsonTree tree(json_read_file(path.c_str()));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(json_member_int(tree.get(), "luadata"), 1);
  EXPECT_TRUE(json_member_true(tree.get(), "sigdata"));
}

TEST(JsonReadFileTest, DirectoryOrNoPathGivesNone) {
  TempDir dir;
  EXPECT_EQ(json_read_file(dir.path().c_str()), nullptr);
  EXPECT_EQ(json_read_file(nullptr), nullptr);
}

}  // namespace
