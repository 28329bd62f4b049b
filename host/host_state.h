#pragma once
#include <atomic>
#include <mutex>

struct lua_State;

// Process-wide state of the engine host.
//
// The main engine is used by one thread at a time. Until the loop thread
// takes it, every direct-route call holds `main_engine_lock`; the loop
// thread sets `engine_in_loop` under the same lock, so once the flag is
// visible no direct call can still be inside the engine, and every later
// message goes through the command channel instead.
struct HostState {
  std::mutex main_engine_lock;
  lua_State* main_engine = nullptr;  // guarded by main_engine_lock
  std::atomic<bool> engine_in_loop{false};

  // Written once before any worker can exist, only read afterwards.
  char* saved_lua_path = nullptr;
  char* saved_tmp_path = nullptr;
  char* saved_data_path = nullptr;  // absent when the data path is absent
};

HostState& host_state();

// Text of the error object at the top of the stack, never nullptr.
const char* lua_error_text(lua_State* L);
