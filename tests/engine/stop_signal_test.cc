/*
 * Tests the stop-signal handler, which records a stop request in the atomic globals stop_signal
 * and stop_grace_seconds. SetUp zeroes both. TearDown restores the default dispositions, since
 * raise() delivers to this test process. TERM alone records 15 with no grace time. USR1 records 10
 * with 30 seconds, and a later TERM keeps those 30 seconds. Other signal numbers are ignored, and
 * the handlers' sigaction flags and masks are checked.
 */
#include "engine/stop_signal.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

class StopSignalTest : public testing::Test {
 protected:
  void SetUp() override {
    stop_signal = 0;
    stop_grace_seconds = 0;
  }
  void TearDown() override {
    signal(SIGUSR1, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
  }
};

TEST_F(StopSignalTest, TermAloneHasNoGraceTime) {
  install_signal_handlers();
  // In a single-threaded process the handler runs before raise returns, so the globals can be read
  // straight away.
  raise(SIGTERM);
  EXPECT_EQ(stop_signal.load(), 15);
  EXPECT_EQ(stop_grace_seconds.load(), 0);
}

TEST_F(StopSignalTest, Usr1ThenTermKeepsTheGraceTime) {
  install_signal_handlers();
  raise(SIGUSR1);
  EXPECT_EQ(stop_signal.load(), 10);
  EXPECT_EQ(stop_grace_seconds.load(), 30);
  raise(SIGTERM);
  EXPECT_EQ(stop_signal.load(), 15);
  EXPECT_EQ(stop_grace_seconds.load(), 30);
}

TEST_F(StopSignalTest, OtherSignalNumbersAreNotRecorded) {
  on_stop_signal(SIGINT);
  on_stop_signal(SIGHUP);
  EXPECT_EQ(stop_signal.load(), 0);
  EXPECT_EQ(stop_grace_seconds.load(), 0);
}

// Without SA_RESTART a blocked wait of the main thread returns with EINTR.
TEST_F(StopSignalTest, HandlersAreInstalledWithoutRestartAndWithEmptyMask) {
  // SIGINT is set to ignored beforehand, so the later check shows that install_signal_handlers
  // puts it back to the default.
  signal(SIGINT, SIG_IGN);
  install_signal_handlers();
  for (int signo : {SIGUSR1, SIGTERM}) {
    struct sigaction sa;
    ASSERT_EQ(sigaction(signo, nullptr, &sa), 0);
    EXPECT_EQ(sa.sa_handler, &on_stop_signal);
    EXPECT_EQ(sa.sa_flags & (SA_RESTART | SA_SIGINFO | SA_RESETHAND), 0);
    EXPECT_EQ(sigismember(&sa.sa_mask, SIGTERM), 0);
    EXPECT_EQ(sigismember(&sa.sa_mask, SIGUSR1), 0);
  }
  struct sigaction sa;
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &sa), 0);
  EXPECT_EQ(sa.sa_handler, SIG_IGN);
  ASSERT_EQ(sigaction(SIGINT, nullptr, &sa), 0);
  EXPECT_EQ(sa.sa_handler, SIG_DFL);
}

}  // namespace
