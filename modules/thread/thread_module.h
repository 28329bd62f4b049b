#pragma once

struct lua_State;

// Opener of "c.thread": run, show_run_allcnt, gettid, self, cancel,
// isalive, msgsend, msgrecv, msgshow, msgflush. Every engine gets its own
// table; the message queue behind it is shared by the whole process.
int thread_module_open(lua_State* L);
