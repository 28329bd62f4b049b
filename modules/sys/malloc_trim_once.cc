#include "modules/sys/malloc_trim_once.h"

#include <dlfcn.h>

#include "engine/log.h"

namespace {

using TrimFunction = int (*)(size_t);

// Looked up at run time: not every C library has malloc_trim.
TrimFunction look_up_malloc_trim() {
  TrimFunction trim = nullptr;
  if (void* self = dlopen(nullptr, RTLD_NOW | RTLD_GLOBAL)) {
    trim = reinterpret_cast<TrimFunction>(dlsym(self, "malloc_trim"));
    dlclose(self);
  }
  log_write(LOG_ERROR, "lsys_malloc_trim", "get malloc_trim(%p)", reinterpret_cast<void*>(trim));
  return trim;
}

}  // namespace

void malloc_trim_once() {
  // A function-local static is initialised exactly once even when several
  // engines' threads arrive together.
  static const TrimFunction trim = look_up_malloc_trim();
  if (trim == nullptr) return;
  log_write(LOG_INFO, "lsys_malloc_trim", "trim memory");
  trim(0);
}
