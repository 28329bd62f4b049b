// Liveness sweeps on a table of real alive files, with the reaper's side
// running on another thread at the same time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

#include "supervisor/check_alive.h"
#include "tests/support/temp_dir.h"

namespace {

struct SweepRig {
  TempDir dir;
  std::unique_ptr<watch_state> state = std::make_unique<watch_state>();
  SweepRig() {
    state->proc_count = 2;
    state->run_fd = open(dir.file("events").c_str(), O_CREAT | O_WRONLY | O_APPEND, 0644);
    // Names no process bears, so the kill reaches nothing.
    snprintf(state->procs[0].name, kWatchPathSize, "brisel-nothing-a");
    snprintf(state->procs[0].alive_path, kWatchPathSize, "%s", dir.file("a.alive").c_str());
    snprintf(state->procs[1].name, kWatchPathSize, "brisel-nothing-b");
    state->procs[0].pid = 4242;
    state->procs[1].pid = 4243;
  }
  ~SweepRig() { close(state->run_fd); }
  void touch() const { write_file(dir.file("a.alive"), ""); }
  std::string events() const { return read_file(dir.file("events")); }
};

TEST(CheckAlive, FoundFileIsConsumedAndResetsTheCount) {
  SweepRig rig;
  check_alive_sweep(rig.state.get());
  check_alive_sweep(rig.state.get());
  EXPECT_EQ(rig.state->procs[0].miss_count, 2u);
  rig.touch();
  check_alive_sweep(rig.state.get());
  EXPECT_EQ(rig.state->procs[0].miss_count, 0u);
  EXPECT_FALSE(file_exists(rig.dir.file("a.alive")));
  EXPECT_EQ(rig.state->procs[0].killed, 0);
  EXPECT_EQ(rig.events(), "");
}

TEST(CheckAlive, ThirdMissKillsAndNotesIt) {
  SweepRig rig;
  for (int i = 0; i < 3; ++i) check_alive_sweep(rig.state.get());
  EXPECT_EQ(rig.state->procs[0].killed, 1);
  EXPECT_EQ(rig.state->procs[0].miss_count, 0u);
  EXPECT_EQ(rig.events(), "brisel-nothing-a is not alive, and we will kill it.\n");
  EXPECT_EQ(rig.state->procs[1].killed, 0);  // not watched
}

TEST(CheckAlive, EntryWithoutChildKeepsItsCount) {
  SweepRig rig;
  check_alive_sweep(rig.state.get());
  rig.state->procs[0].pid = 0;  // in its restart delay
  for (int i = 0; i < 5; ++i) check_alive_sweep(rig.state.get());
  EXPECT_EQ(rig.state->procs[0].miss_count, 1u);
  EXPECT_EQ(rig.state->procs[0].killed, 0);
}

TEST(CheckAlive, SweepsBesideTheReaperShareTheTableSafely) {
  SweepRig rig;
  std::thread sweeper([&] {
    for (int i = 0; i < 30; ++i) check_alive_sweep(rig.state.get());
  });
  // The reaper's part: clear the flag and move the pid, as on each exit.
  for (int i = 0; i < 2000; ++i) {
    rig.state->procs[0].killed = 0;
    rig.state->procs[0].pid = i % 2 ? 0 : 5000 + i;
  }
  sweeper.join();
  std::string events = rig.events();
  EXPECT_EQ(events.size() % std::string("brisel-nothing-a is not alive, and we will kill it.\n").size(), 0u);
}

}  // namespace
