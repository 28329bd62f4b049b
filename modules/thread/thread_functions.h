#pragma once

struct lua_State;

// The Lua functions of "c.thread".

// thread_run_functions.cc: workers and thread identity.
int lthread_run(lua_State* L);
int lthread_show_run_allcnt(lua_State* L);
int lthread_gettid(lua_State* L);
int lthread_self(lua_State* L);
int lthread_cancel(lua_State* L);
int lthread_isalive(lua_State* L);

// message_functions.cc: the shared message queue.
int lthread_msgsend(lua_State* L);
int lthread_msgrecv(lua_State* L);
int lthread_msgshow(lua_State* L);
int lthread_msgflush(lua_State* L);
