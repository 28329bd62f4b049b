/*
 * Checks open_locked_file, which opens or creates a path, takes an exclusive lock and writes the
 * given data as the file's whole content. It returns the descriptor, or -1 on failure. The
 * fixture's keep records each valid descriptor so that TearDown closes it, which releases the
 * locks between cases. Refused or failed calls print a line on standard output, which the tests
 * capture.
 */
#include "common/locked_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/temp_dir.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

class LockedFileTest : public testing::Test {
 protected:
  void TearDown() override {
    for (int fd : open_fds_) close(fd);
  }
  // Negative results pass through unrecorded, so ASSERT_GE can still check them.
  int keep(int fd) {
    if (fd >= 0) open_fds_.push_back(fd);
    return fd;
  }
  TempDir dir_;
  std::vector<int> open_fds_;
};

TEST_F(LockedFileTest, WritesTheDataWithoutLineEndAndKeepsTheLock) {
  std::string path = dir_.file("app_b01_run.pid");
  // The old, longer content shows that the file is truncated before the new data is written.
  write_file(path, "old content that is longer than the new one\n");
  int fd = keep(open_locked_file(path.c_str(), "12345", 5));
  ASSERT_GE(fd, 0);
  EXPECT_EQ(read_file(path), "12345");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);

  // Close-on-exec is set, so children started later do not hold the lock.
  int flags = fcntl(fd, F_GETFD);
  EXPECT_NE(flags & FD_CLOEXEC, 0);

  // The lock is exclusive: another open description cannot take it.
  int other = keep(open(path.c_str(), O_RDONLY));
  // flock locks belong to the open file description, so a second open in this same process is
  // refused too.
  EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), -1);
}

TEST_F(LockedFileTest, NewFileIsCreatedWithMode0644) {
  std::string path = dir_.file("fresh.run");
  // With the mask cleared, the 0644 checked below comes from open_locked_file itself, not from the
  // umask.
  mode_t old_mask = umask(0);
  int fd = keep(open_locked_file(path.c_str(), "", 0));
  umask(old_mask);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(LockedFileTest, SecondLockIsRefusedAndTheFirstContentStays) {
  std::string path = dir_.file("app_b01_run.pid");
  ASSERT_GE(keep(open_locked_file(path.c_str(), "111", 3)), 0);
  CaptureStdout();
  int second = open_locked_file(path.c_str(), "222", 3);
  std::string out = GetCapturedStdout();
  EXPECT_EQ(second, -1);
  EXPECT_EQ(out, "already in use for " + path + "\n");
  EXPECT_EQ(read_file(path), "111");  // not truncated by the refused caller
}

TEST_F(LockedFileTest, LockIsFreeAgainOnceTheHolderCloses) {
  std::string path = dir_.file("again.pid");
  int fd = open_locked_file(path.c_str(), "1", 1);
  ASSERT_GE(fd, 0);
  // Closing the only descriptor drops the lock, so a second caller can take it and rewrite the
  // content.
  close(fd);
  EXPECT_GE(keep(open_locked_file(path.c_str(), "2", 1)), 0);
  EXPECT_EQ(read_file(path), "2");
}

TEST_F(LockedFileTest, UnopenablePathAndNoPathArePrinted) {
  std::string path = dir_.file("no/such/dir/x.pid");
  CaptureStdout();
  EXPECT_EQ(open_locked_file(path.c_str(), "1", 1), -1);
  EXPECT_EQ(open_locked_file(nullptr, "1", 1), -1);
  // Both messages go to standard output in call order, each ending with a line end.
  EXPECT_EQ(GetCapturedStdout(), "failed to open " + path + "\nNULL file name\n");
}

}  // namespace
