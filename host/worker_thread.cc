#include "host/worker_thread.h"


#include "engine/log.h"
#include "engine/stop_signal.h"
#include "host/host_state.h"
#include "host/main_engine.h"
#include "host/worker_job.h"
#include "host/worker_prepare.h"
#include "modules/thread/worker_registry.h"

extern "C" {
#include <lua.h>
}

namespace {

void release_job(void* job) { static_cast<worker_job*>(job)->release(); }

// Calls the worker's own message; the call may last the worker's life.
void run_worker_message(lua_State* L, const char* msg) {
  lua_getglobal(L, "lcmd_runmsg");
  lua_pushstring(L, msg);
  if (lua_pcall(L, 1, 0, 0) != LUA_OK) {
    log_write(LOG_FATAL, "run_thread", "pcall %s failed :%s", "lcmd_runmsg", lua_error_text(L));
    lua_pop(L, 1);
  }
}

void* run_thread(void* arg) {
  // c.thread's cancel and isalive may use this handle only until the
  // thread ends, however it ends.
  worker_registry_remove_at_exit();
  worker_job job;
  job.message = static_cast<char*>(arg);

  HostState& host = host_state();
  job.engine = lua_engine_create(host.saved_lua_path);
  if (!job.engine) {
    log_write(LOG_FATAL, "run_thread", "failed load lua thread");
    return nullptr;
  }
  lua_State* L = job.engine.get();
  if (app_lcmd_boot(L, host.saved_tmp_path, host.saved_data_path) != 0) return nullptr;

  pthread_cleanup_push(release_job, &job);
  thread_set_log(L);
  thread_sync_conf(L);
  run_worker_message(L, job.message);
  pthread_cleanup_pop(0);
  return nullptr;  // job's destructor releases it
}

}  // namespace

pthread_t lcmd_run_thread(char* message) {
  // Stop signals are for the main thread, whoever starts the worker.
  pthread_t tid;
  int rc = thread_create_detached(&tid, run_thread, message);
  if (rc != 0) {
    log_write(LOG_ERROR, "lcmd_run_thread", "call pthread_create failed");
    free(message);
    return 0;
  }
  return tid;
}
