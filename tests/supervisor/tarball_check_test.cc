// Upgrade archives whose members could land outside the data path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "supervisor/tarball_check.h"
#include "tests/supervisor/tar_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// Writes the members to a fresh archive and runs tarball_is_contained on it, capturing stdout and
// discarding it.
bool contained(const std::vector<TarMember>& members) {
  TempDir dir;
  write_tarball(dir.file("pkg.tgz"), members);
  testing::internal::CaptureStdout();
  bool ok = tarball_is_contained(dir.file("pkg.tgz").c_str());
  testing::internal::GetCapturedStdout();
  return ok;
}

// file gives a regular file with five bytes of content; link_to gives a link of the given type
// pointing at the given target.
TarMember file(const std::string& name) { return TarMember{name, '0', "data\n"}; }
TarMember link_to(const std::string& name, char type, const std::string& target) {
  TarMember m{name, type};
  m.link = target;
  return m;
}

// These pass: ".." inside a name component, a leading "./", links inside the tree, a long-name
// record and an empty archive.
TEST(TarballCheck, OrdinaryPackagesPass) {
  EXPECT_TRUE(contained({file("brisel-dpi-inner")}));
  EXPECT_TRUE(contained({TarMember{"lib/", '5'}, file("lib/x.so"), file("./psec"), file("a..b")}));
  EXPECT_TRUE(contained({file("a"), link_to("zizi", '2', "a"), link_to("b", '1', "a")}));
  TarMember long_one = file(std::string(150, 'l') + "/prog");
  long_one.long_name = true;
  EXPECT_TRUE(contained({long_one}));
  EXPECT_TRUE(contained({}));
}

// Each case is refused alone. They cover absolute or climbing names and link targets, and device,
// fifo, global pax and sparse members. They also cover a directory carrying data, a climbing pax
// path or long name, and an empty name before a valid member.
TEST(TarballCheck, MembersLeavingTheDataPathAreRefused) {
  TarMember pax_escape = file("harmless");
  pax_escape.pax_path = "../escape";
  TarMember long_escape = file(std::string(120, 'x') + "/../../../escape");
  long_escape.long_name = true;
  const std::vector<std::vector<TarMember>> cases = {
      {file("/etc/evil")},
      {file("../escape")},
      {file("sub/../../escape")},
      {file("a"), file("..")},
      {link_to("bin", '2', "/usr/bin")},
      {link_to("up", '2', "../..")},
      {link_to("deep", '2', "a/../../x")},
      {link_to("hard", '1', "/etc/shadow")},
      {link_to("hard", '1', "../x")},
      {TarMember{"dev", '3'}},
      {TarMember{"fifo", '6'}},
      {TarMember{"global", 'g', "10 path=/\n"}},
      {TarMember{"sparse", 'S'}},
      {TarMember{"dir", '5', "hidden data"}},
      {pax_escape},
      {long_escape},
      {file(""), file("a")},
  };
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_FALSE(contained(cases[i])) << "case " << i;
}

// Plain text, an archive cut in half and a missing file all return false.
TEST(TarballCheck, DamagedArchivesAreRefused) {
  TempDir dir;
  write_tarball(dir.file("good.tgz"), {file("a"), file("b")});
  std::string good = read_file(dir.file("good.tgz"));
  testing::internal::CaptureStdout();
  write_file(dir.file("plain"), "this is no archive at all");
  EXPECT_FALSE(tarball_is_contained(dir.file("plain").c_str()));
  write_file(dir.file("cut.tgz"), good.substr(0, good.size() / 2));
  EXPECT_FALSE(tarball_is_contained(dir.file("cut.tgz").c_str()));
  EXPECT_FALSE(tarball_is_contained(dir.file("missing.tgz").c_str()));
  testing::internal::GetCapturedStdout();
}

}  // namespace
