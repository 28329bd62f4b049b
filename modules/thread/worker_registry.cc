#include "modules/thread/worker_registry.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "host/worker_thread.h"

namespace {

std::mutex registry_lock;
std::vector<pthread_t>& workers() {
  static std::vector<pthread_t>* list = new std::vector<pthread_t>();  // never destroyed:
  return *list;  // workers may still end while the process exits
}

std::vector<pthread_t>::iterator find_worker(pthread_t handle) {
  return std::find_if(workers().begin(), workers().end(),
                      [handle](pthread_t w) { return pthread_equal(w, handle) != 0; });
}

void remove_locked(pthread_t handle) {
  auto it = find_worker(handle);
  if (it != workers().end()) workers().erase(it);
}

pthread_key_t exit_key;
pthread_once_t exit_key_once = PTHREAD_ONCE_INIT;

void remove_current_thread(void*) { worker_registry_remove(pthread_self()); }
void create_exit_key() { pthread_key_create(&exit_key, remove_current_thread); }

}  // namespace

pthread_t worker_registry_start(char* message) {
  std::lock_guard<std::mutex> hold(registry_lock);
  // Room is made first: once the thread runs, recording it must not fail.
  try {
    workers().reserve(workers().size() + 1);
  } catch (const std::bad_alloc&) {
    free(message);
    return 0;
  }
  // The lock is held across the start, so a worker that ends at once
  // waits in worker_registry_remove until it has been recorded.
  pthread_t handle = lcmd_run_thread(message);
  if (handle != 0) workers().push_back(handle);
  return handle;
}

void worker_registry_remove_at_exit() {
  pthread_once(&exit_key_once, create_exit_key);
  static const char marker = 0;  // any non-null value arms the destructor
  pthread_setspecific(exit_key, &marker);
}

void worker_registry_remove(pthread_t handle) {
  std::lock_guard<std::mutex> hold(registry_lock);
  remove_locked(handle);
}

bool worker_registry_contains(pthread_t handle) {
  std::lock_guard<std::mutex> hold(registry_lock);
  return find_worker(handle) != workers().end();
}

bool worker_registry_isalive(pthread_t handle) {
  std::lock_guard<std::mutex> hold(registry_lock);
  if (find_worker(handle) == workers().end()) return false;
  return pthread_kill(handle, 0) == 0;
}

void worker_registry_cancel(pthread_t handle) {
  std::lock_guard<std::mutex> hold(registry_lock);
  if (find_worker(handle) == workers().end()) return;
  pthread_cancel(handle);
}
