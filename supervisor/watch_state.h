#pragma once
#include <atomic>
#include <cstdint>

// Fixed locations of the supervisor. The directories end with a slash and
// are used unresolved, relative to the supervisor's own directory.
constexpr const char* kWatchTmpPath = "/tmp/.uci/";
constexpr const char* kWatchDataPath = "../data/";
constexpr const char* kWatchConfigFile = "config";
constexpr const char* kWatchDefaultProc = "brisel-dpi-inner";

constexpr int kWatchMaxProcs = 4;
constexpr int kWatchPathSize = 4096;

// One configured program. `pid`, `killed` and `miss_count` are shared with
// the liveness thread: each is one lock-free 32-bit word, read and written
// whole with relaxed ordering (no other data is published through them).
struct watch_proc {
  char name[kWatchPathSize];        // program file name and process name
  char alive_path[kWatchPathSize];  // empty when not liveness-watched
  std::atomic<uint32_t> miss_count;  // liveness thread only
  std::atomic<int32_t> killed;       // set by the liveness thread, cleared by the reaper
  std::atomic<int32_t> pid;          // 0: none running, -1: fork failed
};

// The supervisor's whole state, zeroed at start and alive for the process.
struct watch_state {
  char run_path[kWatchPathSize];
  int32_t debug;
  int32_t from_data;
  int32_t run_fd;
  int32_t proc_count;
  watch_proc procs[kWatchMaxProcs];
  uint32_t segv_count;
};

static_assert(sizeof(std::atomic<int32_t>) == 4 && std::atomic<int32_t>::is_always_lock_free,
              "shared fields must be single lock-free words");
