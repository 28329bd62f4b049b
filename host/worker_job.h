#pragma once
#include <cstdlib>

#include "host/lua_engine.h"

// What one worker thread owns: its message and its engine. release() frees
// both, each only if present, so that releasing twice is harmless (the
// cancellation clean-up and the normal end may both reach it).
struct worker_job {
  char* message = nullptr;
  LuaEngine engine;

  void release() {
    free(message);
    message = nullptr;
    engine.reset();
  }
  ~worker_job() { release(); }
};
