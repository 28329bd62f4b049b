/*
 * Brings up the main engine. lcmd_init_all chooses the script path through bootchk and builds
 * three start messages. app_lcmd_init then builds the engine, records the paths in the host state,
 * and runs lcmd_boot and then lcmd_init. Only after that does it publish the engine under
 * main_engine_lock. Until then no other thread can reach the engine, and on any failure it is
 * closed by its LuaEngine owner.
 */
#include <cstdio>
#include <cstring>

#include "engine/log.h"
#include "host/bootchk.h"
#include "host/host_state.h"
#include "host/lua_engine.h"
#include "host/main_engine.h"

extern "C" {
#include <lauxlib.h>
}

namespace {

constexpr size_t kMessageSize = 8192;

// Debug runs log at info level with line info; otherwise only errors are logged.
const char kLogMessageDebug[] =
    "{\"subtype\":\"sys\", \"action\":\"set_log\", \"level\":\"info\", \"lineinfo\":true}";
const char kLogMessage[] = "{\"subtype\":\"sys\", \"action\":\"set_log\", \"level\":\"error\"}";

// Paths are duplicated on the heap because callers' buffers, such as the stack arrays in
// lcmd_init_all, do not outlive the call, while the host state keeps them for the process's life.
char* copy_path(const char* path) { return path != nullptr ? strdup(path) : nullptr; }

void save_paths(const char* lua_path, const char* tmp_path, const char* data_path) {
  HostState& host = host_state();
  host.saved_lua_path = copy_path(lua_path);
  host.saved_tmp_path = copy_path(tmp_path);
  // saved_data_path stays nullptr without a data path, just as lcmd_boot then receives nil.
  if (data_path != nullptr) host.saved_data_path = copy_path(data_path);
}

// Calls lcmd_init(config_path, msgs...) asking for one result; a string or
// number result is a failure text.
bool call_lcmd_init(lua_State* L, const char* config_path, int nmsgs, const char* const* msgs) {
  // Room for the function, the config path and every message: with the three messages from
  // lcmd_init_all, that is 5 slots.
  if (!lua_checkstack(L, nmsgs + 2)) return false;
  lua_getglobal(L, "lcmd_init");
  lua_pushstring(L, config_path);
  for (int i = 0; i < nmsgs; ++i) lua_pushstring(L, msgs[i]);
  if (lua_pcall(L, nmsgs + 1, 1, 0) != LUA_OK) {
    log_write(LOG_FATAL, "app_lcmd_init", "pcall %s failed :%s", "lcmd_init", lua_error_text(L));
    return false;
  }
  // Nil, a boolean or a table result counts as success; only a string or number is treated as a
  // failure text.
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
    log_write(LOG_FATAL, "app_lcmd_init", "%s return failed :%s", "lcmd_init", lua_tostring(L, -1));
    return false;
  }
  return true;
}

}  // namespace

int app_lcmd_boot(lua_State* L, const char* tmp_path, const char* data_path) {
  // Whatever lcmd_boot leaves behind, including an error object, is dropped by restoring this
  // height.
  int top = lua_gettop(L);
  lua_getglobal(L, "lcmd_boot");
  lua_pushstring(L, tmp_path);
  // Without a data path the script gets nil, not an empty string.
  if (data_path != nullptr)
    lua_pushstring(L, data_path);
  else
    lua_pushnil(L);
  int rc = 0;
  if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
    log_write(LOG_FATAL, "lcmd_boot", "lcmd_boot failed :%s", lua_error_text(L));
    rc = -1;
  }
  lua_settop(L, top);
  return rc;
}

int app_lcmd_init(const char* lua_path, const char* tmp_path, const char* data_path,
                  const char* config_path, int nmsgs, const char* const* msgs) {
  LuaEngine engine = lua_engine_create(lua_path);
  if (!engine) {
    log_write(LOG_FATAL, "app_lcmd_init", "failed init lua state");
    return -1;
  }
  // Paths are recorded before boot, so they are set even when boot or init then fails.
  save_paths(lua_path, tmp_path, data_path);
  lua_State* L = engine.get();
  int top = lua_gettop(L);
  if (app_lcmd_boot(L, tmp_path, data_path) != 0) return -1;
  if (!call_lcmd_init(L, config_path, nmsgs, msgs)) return -1;
  lua_settop(L, top);

  HostState& host = host_state();
  std::lock_guard<std::mutex> guard(host.main_engine_lock);
  // Ownership moves to the host state under the lock; the loop thread and app_lcmd_runmsg read
  // main_engine only while holding it.
  host.main_engine = engine.release();
  return 0;
}

int lcmd_init_all(const char* root_path, const char* tmp_path, const char* data_path, bool debug) {
  char lua_path[kHostPathSize];
  char sig_path[kHostPathSize];
  // .bootchk may move lua_path to the data path; sig_path is only logged here.
  bootchk_read(data_path, ".bootchk", root_path, lua_path, sig_path);
  log_write(LOG_INFO, "lcmd_init_all", "sigpath %s, luapath %s", sig_path, lua_path);
  log_write(LOG_INFO, "lcmd_init_all", "tmppath %s, datapath %s", tmp_path ? tmp_path : "(null)",
            data_path ? data_path : "(null)");

  char identity[kMessageSize];
  snprintf(identity, sizeof(identity), "{\"subtype\":\"arch\", \"action\":\"set_heid\", \"heid\":\"%s\"}",
           "gateway");
  char log_message[kMessageSize];
  snprintf(log_message, sizeof(log_message), "%s", debug ? kLogMessageDebug : kLogMessage);
  char config_path[kHostPathSize];
  snprintf(config_path, sizeof(config_path), "%s/config", root_path ? root_path : "");

  // lcmd_init receives the config path first, then these in order: the log setting, an empty
  // message, and the identity message.
  const char* msgs[] = {log_message, "", identity};
  return app_lcmd_init(lua_path, tmp_path, data_path, config_path, 3, msgs);
}
