// Path resolution: -T/-D against the caller's directory, the defaults
// against the program's own directory (entered through argv[0]).
#include "engine/startup.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Maps a null path to "(absent)" so EXPECT_EQ on std::string can compare and print a missing
// value.
std::string str_or_none(const char* s) { return s ? s : "(absent)"; }

// Runs the first start-up steps the way main does, from `cwd`.
class StartupPathsTest : public testing::Test {
 protected:
  // The working directory is saved because start() changes it for the whole process. base_ is made
  // canonical so that expected paths match resolved paths even when the temp directory sits behind
  // a link.
  void SetUp() override {
    ASSERT_NE(getcwd(saved_cwd_, sizeof(saved_cwd_)), nullptr);
    base_ = fs::canonical(dir_.path()).string();
    // prog/bin has a sibling prog/data for the default "../data/", caller/sub has a sibling
    // caller/data, and lonely/bin has no data sibling.
    for (const char* d : {"prog/bin", "prog/data", "caller/sub/rel", "caller/data", "lonely/bin"})
      fs::create_directories(base_ + "/" + d);
  }
  // Settings are freed first, then the saved directory is restored so later tests start where they
  // expect.
  void TearDown() override {
    startup_free(&settings_);
    ASSERT_EQ(chdir(saved_cwd_), 0);
  }

  // Calls follow main's order: options are read while still in the caller's directory,
  // enter_program_dir then moves to argv[0]'s directory, and resolve_paths runs last. The tests
  // below depend on that split between relative options and defaults.
  void start(const std::string& cwd, std::vector<std::string> args) {
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    read_command_line(static_cast<int>(args.size()), argv.data(), &settings_);
    enter_program_dir(argv[0]);
    resolve_paths(&settings_);
  }

  std::string at(const std::string& rel) const { return base_ + "/" + rel; }

  TempDir dir_;
  std::string base_;
  StartupSettings settings_;
  char saved_cwd_[PATH_MAX];
};

TEST_F(StartupPathsTest, RelativeOptionsResolveAgainstTheCallersDirectory) {
  // From caller/sub, "rel/" becomes caller/sub/rel with no trailing slash, "../data" becomes
  // caller/data, and the root comes from argv[0] "../../prog/bin/ut".
  start(at("caller/sub"), {"../../prog/bin/ut", "-T", "rel/", "-D", "../data"});
  EXPECT_EQ(str_or_none(settings_.tmp_path), at("caller/sub/rel"));
  EXPECT_EQ(str_or_none(settings_.data_path), at("caller/data"));
  EXPECT_EQ(str_or_none(settings_.root_path), at("prog/bin"));
}

TEST_F(StartupPathsTest, DefaultDataPathResolvesAgainstTheProgramsDirectory) {
  start(at("caller/sub"), {"../../prog/bin/ut"});
  // The default "../data/" is taken from prog/bin, which gives prog/data.
  EXPECT_EQ(str_or_none(settings_.data_path), at("prog/data"));
  EXPECT_EQ(str_or_none(settings_.root_path), at("prog/bin"));
}

TEST_F(StartupPathsTest, MissingDataDirectoryFallsBackToTheDefault) {
  start(at("caller/sub"), {at("prog/bin/brisel-dpi-inner"), "-D", "no-such-dir"});
  EXPECT_EQ(str_or_none(settings_.data_path), at("prog/data"));
}

TEST_F(StartupPathsTest, LaterUnresolvableOptionDropsTheEarlierValue) {
  // caller/sub/rel exists, but the later "-D gone" replaces it; because "gone" cannot be resolved,
  // the default is used rather than "rel".
  start(at("caller/sub"), {at("prog/bin/x"), "-D", "rel", "-D", "gone"});
  EXPECT_EQ(str_or_none(settings_.data_path), at("prog/data"));
}

TEST_F(StartupPathsTest, DataPathIsAbsentWhenTheDefaultDoesNotResolveEither) {
  // lonely/bin has no ../data, so the default fails too and data_path stays null.
  start(at("caller/sub"), {at("lonely/bin/brisel-dpi-inner")});
  EXPECT_EQ(settings_.data_path, nullptr);
  EXPECT_EQ(str_or_none(settings_.root_path), at("lonely/bin"));
}

TEST_F(StartupPathsTest, MissingTmpDirectoryGivesTheResolvedDefault) {
  // The expected value is worked out from the default itself. It is null on a machine without that
  // directory, so the literal check runs only when it exists.
  char* expected = realpath(kDefaultTmpPath, nullptr);
  start(at("caller/sub"), {at("prog/bin/x"), "-T", "rel", "-T", "/no/such/dir"});
  EXPECT_EQ(str_or_none(settings_.tmp_path), str_or_none(expected));
  if (expected != nullptr) {
    EXPECT_STREQ(expected, "/tmp/.uci");
  }
  free(expected);
}

TEST_F(StartupPathsTest, ResolvedPathsHaveNoLinksDotsOrTrailingSlash) {
  // "link" points to caller/data, so "./link/./" must resolve through the link to the real
  // directory.
  fs::create_directory_symlink(at("caller/data"), at("caller/sub/link"));
  start(at("caller/sub"), {at("prog/bin/x"), "-D", "./link/./", "-T", "../sub/./rel/"});
  EXPECT_EQ(str_or_none(settings_.data_path), at("caller/data"));
  EXPECT_EQ(str_or_none(settings_.tmp_path), at("caller/sub/rel"));
}

TEST_F(StartupPathsTest, BareProgramNameStaysInTheCallersDirectory) {
  // "ut" has no directory part, so there is no directory to enter and the root is the caller's
  // directory.
  start(at("caller/sub"), {"ut"});
  EXPECT_EQ(str_or_none(settings_.root_path), at("caller/sub"));
  // "../data/" from the caller's directory, since that is where it stayed.
  EXPECT_EQ(str_or_none(settings_.data_path), at("caller/data"));
}

TEST_F(StartupPathsTest, UnenterableProgramDirectoryIsIgnored) {
  // The directory in argv[0] does not exist, so entering it fails and the process stays in
  // caller/sub.
  start(at("caller/sub"), {at("no/such/bin/ut")});
  EXPECT_EQ(str_or_none(settings_.root_path), at("caller/sub"));
}

TEST_F(StartupPathsTest, OverlongArgv0IsCutSafely) {
  // 6000 extra characters is longer than PATH_MAX on Linux, yet the root is still expected to be
  // prog/bin.
  std::string argv0 = at("prog/bin/") + std::string(6000, 'a');
  start(at("caller/sub"), {argv0});
  // The cut text still names a file inside prog/bin.
  EXPECT_EQ(str_or_none(settings_.root_path), at("prog/bin"));
}

}  // namespace
