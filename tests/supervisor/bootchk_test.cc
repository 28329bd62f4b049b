// The boot-check file as the supervisor reads it, and the package copy.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "supervisor/bootchk.h"
#include "supervisor/copy_file.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the test from DIR/bin, so that "../data/" is DIR/data.
class BootchkTest : public ::testing::Test {
 protected:
  // Moves into DIR/bin so the relative "../data/" path used by the boot-check code lands in the
  // temporary tree. The old directory is saved so TearDown can return to it.
  void SetUp() override {
    dir_.mkdir("bin");
    dir_.mkdir("data");
    ASSERT_NE(getcwd(old_cwd_, sizeof(old_cwd_)), nullptr);
    ASSERT_EQ(chdir(dir_.file("bin").c_str()), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(old_cwd_), 0); }
  std::string bootchk() const { return dir_.file("data/.bootchk"); }

  TempDir dir_;
  char old_cwd_[4096];
};

// The answer is 1 only when version is a string and plugindata is true or a number truncating to
// 1. Keys match in any case, and with two plugindata keys the first wins.
TEST_F(BootchkTest, UpgradedNeedsAStringVersionAndPlugindataOne) {
  struct Case {
    const char* text;
    int upgraded;
  } cases[] = {
      {R"({"version":"23.7.20.15","plugindata":1})", 1},
      {R"({"VERSION":"1","PluginData":true})", 1},
      {R"({"version":"1","plugindata":1.5})", 1},
      {R"({"version":"1","plugindata":1,"plugindata":0})", 1},
      {R"({"version":"1","plugindata":0,"plugindata":1})", 0},
      {R"({"plugindata":1})", 0},
      {R"({"version":1,"plugindata":1})", 0},
      {R"({"version":"1","plugindata":"1"})", 0},
      {R"({"version":"1","luadata":1})", 0},
      {"garbage", 0},
      {"", 0},
  };
  for (const auto& c : cases) {
    write_file(bootchk(), c.text);
    EXPECT_EQ(bootchk_upgraded(), c.upgraded) << c.text;
  }
  // With the file gone the answer is 0, as for unreadable content.
  unlink(bootchk().c_str());
  EXPECT_EQ(bootchk_upgraded(), 0);
}

TEST_F(BootchkTest, CleanRemovesAnExistingFileOnly) {
  // Returns 0 when there is nothing to remove and 1 after removing a file, whatever the file
  // holds.
  EXPECT_EQ(bootchk_clean(), 0);
  write_file(bootchk(), "not even json");
  EXPECT_EQ(bootchk_clean(), 1);
  EXPECT_FALSE(file_exists(bootchk()));
}

TEST_F(BootchkTest, CopyKeepsEveryByteWithMode0700) {
  std::string bytes;
  // i * 7 cast to char cycles through all byte values, zero included, so the copy is checked on
  // binary data.
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 7));
  write_file(dir_.file("pkg"), bytes);
  ASSERT_EQ(copy_file(dir_.file("pkg").c_str(), dir_.file("data/psec").c_str()), 0);
  EXPECT_EQ(read_file(dir_.file("data/psec")), bytes);
  struct stat st;
  ASSERT_EQ(stat(dir_.file("data/psec").c_str(), &st), 0);
  // The copy has mode 0700 whatever the source's bits; the 07777 mask drops the file-type bits
  // from st_mode.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(BootchkTest, CopyFailsWhenEitherSideCannotBeOpened) {
  // copy_file reports failures on stdout with both descriptors, so stdout is captured. A missing
  // source shows -1 for in, and a missing target directory shows -1 for out.
  testing::internal::CaptureStdout();
  int missing_src = copy_file(dir_.file("none").c_str(), dir_.file("data/psec").c_str());
  write_file(dir_.file("pkg"), "x");
  int missing_dir = copy_file(dir_.file("pkg").c_str(), dir_.file("nodir/psec").c_str());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(missing_src, -1);
  EXPECT_EQ(missing_dir, -1);
  EXPECT_NE(out.find("Failed to read or write, in, -1, out, "), std::string::npos) << out;
  EXPECT_NE(out.find(", out, -1\n"), std::string::npos) << out;
}

}  // namespace
