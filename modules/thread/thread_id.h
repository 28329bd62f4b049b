#pragma once
#include <cstdint>
#include <pthread.h>
#include <type_traits>

extern "C" {
#include <lua.h>
}

// A thread handle as the Lua integer the script sees, and back. The handle
// is an integer in glibc and a pointer in musl; both fit in 64 bits.
inline lua_Integer thread_id_of(pthread_t handle) {
  if constexpr (std::is_pointer_v<pthread_t>) {
    return static_cast<lua_Integer>(reinterpret_cast<uintptr_t>(handle));
  } else {
    return static_cast<lua_Integer>(handle);
  }
}

inline pthread_t thread_handle_of(lua_Integer id) {
  if constexpr (std::is_pointer_v<pthread_t>) {
    return reinterpret_cast<pthread_t>(static_cast<uintptr_t>(id));
  } else {
    return static_cast<pthread_t>(id);
  }
}
