#pragma once

struct lua_State;

// Tells a worker engine the current log setting. 0 or -1.
int thread_set_log(lua_State* L);
// Asks the agent for its configuration and runs the reply on the worker
// engine. 0 or -1.
int thread_sync_conf(lua_State* L);
