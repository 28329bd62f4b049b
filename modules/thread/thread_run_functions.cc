#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/log.h"
#include "modules/thread/thread_functions.h"
#include "modules/thread/thread_id.h"
#include "modules/thread/worker_registry.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {

// Every run call since the process started, whether a thread started or
// not; engines on several threads may call run at the same moment.
std::atomic<uint32_t> run_count{0};

pthread_t last_argument_as_handle(lua_State* L) {
  int last = lua_gettop(L) > 0 ? lua_gettop(L) : 1;
  return thread_handle_of(luaL_checkinteger(L, last));
}

}  // namespace

// run(..., message): starts a worker whose engine receives `message`;
// returns its thread id, or 0. A last argument that is not a string or a
// number starts nothing: there is no message to give the worker.
int lthread_run(lua_State* L) {
  run_count.fetch_add(1, std::memory_order_relaxed);
  int last = lua_gettop(L);
  if (last == 0 || !lua_isstring(L, last)) {
    log_write(LOG_ERROR, "lthread_run", "wrong format");
    lua_pushinteger(L, 0);
    return 1;
  }
  // A number is converted in place here, before the copy exists.
  const char* text = lua_tostring(L, last);
  char* message = strdup(text);
  pthread_t handle = message != nullptr ? worker_registry_start(message) : 0;
  lua_pushinteger(L, handle != 0 ? thread_id_of(handle) : 0);
  return 1;
}

int lthread_show_run_allcnt(lua_State* L) {
  lua_pushinteger(L, run_count.load(std::memory_order_relaxed));
  return 1;
}

int lthread_gettid(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(syscall(SYS_gettid)));
  return 1;
}

int lthread_self(lua_State* L) {
  lua_pushinteger(L, thread_id_of(pthread_self()));
  return 1;
}

// cancel(id): only workers started by run that are still running can be
// cancelled; any other id is ignored, since its handle may be stale.
int lthread_cancel(lua_State* L) {
  worker_registry_cancel(last_argument_as_handle(L));
  return 0;
}

// isalive(id): true for a running worker and for the calling thread itself.
int lthread_isalive(lua_State* L) {
  pthread_t handle = last_argument_as_handle(L);
  bool alive = pthread_equal(handle, pthread_self()) != 0 || worker_registry_isalive(handle);
  lua_pushboolean(L, alive);
  return 1;
}
