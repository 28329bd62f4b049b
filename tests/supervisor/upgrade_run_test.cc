// Upgrade packages left in the tmp path, and failed boots after them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "tests/supervisor/tar_writer.h"
#include "tests/supervisor/watch_rig.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char* kOneProg = R"({"__watch":{"processes":[{"base":"proga"}]}})";

std::string package(const WatchRig& rig) { return rig.uci() + "/ttupgrade.tgz"; }

// The tmp path is created here because the package must be in place before the supervisor starts.
void place_package(const WatchRig& rig, const std::string& bytes) {
  mkdir(rig.uci().c_str(), 0777);
  write_file(package(rig), bytes);
}

// 3000 bytes from i*31+7 cut to char; each call yields the same bytes, so the result can be
// compared with psec.
std::string some_bytes() {
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 31 + 7));
  return bytes;
}

// After exit 131 with a package present, the package becomes psec with mode 0700 and is removed. A
// missing or non-object .bootchk is replaced by version plus luadata. An object with a version
// keeps it and gains luadata; one without gains both, even when luadata is already there.
TEST(WatchUpgrade, ScriptUpdateInstallsThePackageAsPsec) {
  struct Case {
    std::string before, after;
  } cases[] = {
      {"", R"({"version":"23.7.20.15","luadata":1})"},
      {R"({"sigdata":1,"version":"1.0"})", R"({"sigdata":1,"version":"1.0","luadata":1})"},
      {R"({"luadata":1})", R"({"luadata":1,"version":"23.7.20.15","luadata":1})"},
      {"[1,2]", R"({"version":"23.7.20.15","luadata":1})"},
  };
  for (const auto& c : cases) {
    WatchRig rig;
    rig.write_config(kOneProg);
    rig.add_program("proga", {"exit 131", "wait"});
    if (!c.before.empty()) write_file(rig.data() + "/.bootchk", c.before);
    place_package(rig, some_bytes());
    rig.start();
    ASSERT_TRUE(rig.wait_runs("proga", 2));
    EXPECT_EQ(rig.runs("proga"), (Lines{"proga", "proga -r 131"}));
    EXPECT_EQ(read_file(rig.data() + "/psec"), some_bytes());
    struct stat st;
    ASSERT_EQ(stat((rig.data() + "/psec").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(read_file(rig.data() + "/.bootchk"), c.after) << c.before;
    EXPECT_FALSE(file_exists(package(rig)));
  }
}

// With exit 130 the package is a tarball unpacked into the data path. The next run starts
// ../data//proga with -T and -D, and .bootchk records version and plugindata.
TEST(WatchUpgrade, ProgramUpdateRunsTheNewProgramFromTheDataPath) {
  WatchRig rig;
  rig.write_config(kOneProg);
  rig.add_program("proga", {"exit 130", "wait"});
  write_tarball(rig.root() + "/pkg.tgz", {TarMember{"proga", '0', read_file(BRISEL_WATCH_TESTPROG)}});
  place_package(rig, read_file(rig.root() + "/pkg.tgz"));
  rig.start();
  ASSERT_TRUE(rig.wait_runs("proga", 2));
  EXPECT_EQ(rig.runs("proga"), (Lines{"proga", "../data//proga -r 130 -T /tmp/.uci/ -D ../data/"}));
  EXPECT_EQ(read_file(rig.data() + "/proga"), read_file(BRISEL_WATCH_TESTPROG));
  EXPECT_EQ(read_file(rig.data() + "/.bootchk"), R"({"version":"23.7.20.15","plugindata":1})");
  EXPECT_FALSE(file_exists(package(rig)));
}

// plugindata in .bootchk makes the first launch come from the data path. Its 129 exit is a failed
// boot, so .bootchk is deleted and proga relaunched from bin. A second 129 ends the supervisor,
// with the cleanup message printed before the exit one.
TEST(WatchUpgrade, FailedBootFromTheDataPathFallsBackThenEnds) {
  WatchRig rig;
  rig.write_config(kOneProg);
  rig.add_program("proga", {"exit 129", "exit 129"});
  write_file(rig.data() + "/proga", read_file(BRISEL_WATCH_TESTPROG), 0755);
  write_file(rig.data() + "/.bootchk", R"({"version":"1","plugindata":1})");
  rig.start();
  RunResult r = rig.wait_exit();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(rig.runs("proga"), (Lines{"../data//proga -T /tmp/.uci/ -D ../data/", "proga -r 129"}));
  EXPECT_FALSE(file_exists(rig.data() + "/.bootchk"));
  size_t clean = r.out.find("failed boot, then clean bootchk, and try again\n");
  size_t end = r.out.find("failed for normal boot, exit\n");
  ASSERT_NE(clean, std::string::npos) << r.out;
  ASSERT_NE(end, std::string::npos) << r.out;
  EXPECT_LT(clean, end);
}

// Without a package, codes 130, 131 and 132 only restart with -r and write neither .bootchk nor
// psec.
TEST(WatchUpgrade, UpdateExitWithoutPackageOnlyRestartsEverything) {
  for (const char* code : {"130", "131", "132"}) {
    WatchRig rig;
    rig.write_config(kOneProg);
    rig.add_program("proga", {std::string("exit ") + code, "wait"});
    rig.start();
    ASSERT_TRUE(rig.wait_runs("proga", 2));
    EXPECT_EQ(rig.runs("proga")[1], std::string("proga -r ") + code);
    EXPECT_FALSE(file_exists(rig.data() + "/.bootchk")) << code;
    EXPECT_FALSE(file_exists(rig.data() + "/psec")) << code;
  }
}

// With exit 132 the package's content is not examined; it is deleted and .bootchk holds only the
// version.
TEST(WatchUpgrade, SignatureUpdateOnlyRecordsTheVersion) {
  WatchRig rig;
  rig.write_config(kOneProg);
  rig.add_program("proga", {"exit 132", "wait"});
  place_package(rig, "whatever");
  rig.start();
  ASSERT_TRUE(rig.wait_runs("proga", 2));
  EXPECT_EQ(read_file(rig.data() + "/.bootchk"), R"({"version":"23.7.20.15"})");
  EXPECT_FALSE(file_exists(package(rig)));
  EXPECT_FALSE(file_exists(rig.data() + "/psec"));
}

// A climbing name and a symlink to /bin/sh make the whole package rejected. Even the plain "fine"
// member is not unpacked and proga keeps running from bin, yet the package is removed and the
// version recorded.
TEST(WatchUpgrade, HostilePackageIsNotUnpacked) {
  WatchRig rig;
  rig.write_config(kOneProg);
  rig.add_program("proga", {"exit 130", "wait"});
  write_tarball(rig.root() + "/pkg.tgz",
                {TarMember{"fine", '0', "ok"}, TarMember{"../escaped", '0', "owned"},
                 TarMember{"proga", '2', "", "/bin/sh"}});
  place_package(rig, read_file(rig.root() + "/pkg.tgz"));
  rig.start();
  ASSERT_TRUE(rig.wait_runs("proga", 2));
  EXPECT_EQ(rig.runs("proga")[1], "proga -r 130");
  EXPECT_FALSE(file_exists(rig.root() + "/escaped"));
  EXPECT_FALSE(file_exists(rig.data() + "/fine"));
  EXPECT_FALSE(file_exists(rig.data() + "/proga"));
  EXPECT_EQ(read_file(rig.data() + "/.bootchk"), R"({"version":"23.7.20.15"})");
  EXPECT_FALSE(file_exists(package(rig)));
  EXPECT_NE(rig.output().find("unsafe upgrade package"), std::string::npos) << rig.output();
}

}  // namespace
