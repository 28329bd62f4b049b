#pragma once

struct lua_State;

// Builds, boots and initialises the daemon's main engine. 0 or -1.
int lcmd_init_all(const char* root_path, const char* tmp_path, const char* data_path, bool debug);

// Builds an engine from `lua_path`, boots it, calls lcmd_init with the
// config path and `msgs`, and publishes it as the main engine. 0 or -1.
int app_lcmd_init(const char* lua_path, const char* tmp_path, const char* data_path,
                  const char* config_path, int nmsgs, const char* const* msgs);

// Calls the script's lcmd_boot(tmp_path, data_path or nil). 0 or -1.
int app_lcmd_boot(lua_State* L, const char* tmp_path, const char* data_path);

// Delivers one command message to the agent: directly to the main engine
// until the loop thread owns it, then through the command channel.
// 0, -1, or -2 when there is no main engine. `reply` and `errmsg` (heap
// strings the caller frees) come back only by the channel route.
int app_lcmd_runmsg(const char* msg, char** reply, char** errmsg);

// Tells the agent the restart code passed with -r.
void send_ret_code(int restart_code);

// Body of the loop thread: runs lcmd_loop on the main engine, then closes it.
void* app_lcmd_loop(void* unused);
