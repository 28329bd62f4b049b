/*
 * Checks how script_file_read chooses and reads the agent script in a directory. psec is taken
 * over init.lua whenever it exists, the bytes come back whole including embedded zeros, and
 * chunk_name records which file was used.
 */
#include "host/script_load.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Built from size rather than as C text, so embedded NUL bytes such as those in the psec content
// are compared too.
std::string bytes_of(const ScriptFile& f) { return std::string(f.bytes.get(), f.size); }

TEST(ScriptFileReadTest, PsecIsChosenWhenItExists) {
  TempDir dir;
  write_file(dir.file("init.lua"), "plain");
  write_file(dir.file("psec"), std::string("sealed\0bytes", 12));
  ScriptFile f;
  ASSERT_TRUE(script_file_read(dir.path().c_str(), &f));
  EXPECT_STREQ(f.chunk_name, "psec");
  EXPECT_EQ(bytes_of(f), std::string("sealed\0bytes", 12));
}

TEST(ScriptFileReadTest, InitLuaWhenThereIsNoPsec) {
  TempDir dir;
  write_file(dir.file("init.lua"), "return 1\n");
  ScriptFile f;
  ASSERT_TRUE(script_file_read(dir.path().c_str(), &f));
  EXPECT_STREQ(f.chunk_name, "init.lua");
  EXPECT_EQ(bytes_of(f), "return 1\n");
}

TEST(ScriptFileReadTest, EmptyInitLuaIsReadAsNoBytes) {
  TempDir dir;
  write_file(dir.file("init.lua"), "");
  ScriptFile f;
  ASSERT_TRUE(script_file_read(dir.path().c_str(), &f));
  EXPECT_EQ(f.size, 0u);
}

TEST(ScriptFileReadTest, NeitherFileGivesNone) {
  TempDir dir;
  ScriptFile f;
  EXPECT_FALSE(script_file_read(dir.path().c_str(), &f));
  // A path that is not a directory at all fails the same way as a directory with neither file.
  EXPECT_FALSE(script_file_read(dir.file("missing").c_str(), &f));
}

// A "psec" that cannot be read is a failure; init.lua is not tried.
TEST(ScriptFileReadTest, UnreadablePsecDoesNotFallBackToInitLua) {
  TempDir dir;
  write_file(dir.file("init.lua"), "return 1\n");
  // A directory named psec exists but cannot be read as a file, and that alone makes the read
  // fail.
  fs::create_directory(dir.file("psec"));
  ScriptFile f;
  EXPECT_FALSE(script_file_read(dir.path().c_str(), &f));
}

}  // namespace
