#include "modules/thread/worker_registry.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

#include "host/worker_thread.h"

namespace {

// A spin lock on an atomic flag rather than a mutex: a worker cancelled in
// a blocking call leaves the record during its thread exit, and
// ThreadSanitizer no longer sees mutex calls on such a thread (it sees
// atomics), which would report false races in the thread-sanitizer build.
// The critical sections are a few instructions and the record is small.
class SpinLock {
 public:
  void lock() {
    while (flag_.test_and_set(std::memory_order_acquire)) sched_yield();
  }
  void unlock() { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

SpinLock registry_lock;

// One record slot per worker that may still run. Slots are never freed,
// only reused once their worker has ended, so a thread that is ending can
// clear its own slot through a pointer kept since its start. An ending
// thread touches nothing but that slot's atomic flag and the lock: the
// sanitizer cannot follow ordering on a thread cancelled in a blocking
// call, and atomics are the accesses it does not report.
struct WorkerSlot {
  pthread_t handle;
  std::atomic<bool> live{false};
};

std::vector<WorkerSlot*>& slots() {
  // Never destroyed: workers may still end while the process exits.
  static std::vector<WorkerSlot*>* all = new std::vector<WorkerSlot*>();
  return *all;
}

WorkerSlot* find_live_locked(pthread_t handle) {
  for (WorkerSlot* slot : slots())
    if (slot->live.load(std::memory_order_relaxed) && pthread_equal(slot->handle, handle) != 0)
      return slot;
  return nullptr;
}

// A free slot, made if needed. Called before the worker starts, so that
// recording it afterwards cannot fail.
WorkerSlot* free_slot_locked() {
  for (WorkerSlot* slot : slots())
    if (!slot->live.load(std::memory_order_relaxed)) return slot;
  slots().reserve(slots().size() + 1);
  WorkerSlot* slot = new WorkerSlot();
  slots().push_back(slot);
  return slot;
}

pthread_key_t exit_key;
pthread_once_t exit_key_once = PTHREAD_ONCE_INIT;

void clear_slot_at_exit(void* slot) {
  std::lock_guard<SpinLock> hold(registry_lock);
  static_cast<WorkerSlot*>(slot)->live.store(false, std::memory_order_relaxed);
}

void create_exit_key() { pthread_key_create(&exit_key, clear_slot_at_exit); }

}  // namespace

pthread_t worker_registry_start(char* message) {
  std::lock_guard<SpinLock> hold(registry_lock);
  WorkerSlot* slot;
  try {
    slot = free_slot_locked();
  } catch (const std::bad_alloc&) {
    free(message);
    return 0;
  }
  // The lock is held across the start, so a worker that ends at once
  // waits for its slot until it has been recorded.
  pthread_t handle = lcmd_run_thread(message);
  if (handle == 0) return 0;
  slot->handle = handle;
  slot->live.store(true, std::memory_order_relaxed);
  return handle;
}

void worker_registry_remove_at_exit() {
  pthread_once(&exit_key_once, create_exit_key);
  std::lock_guard<SpinLock> hold(registry_lock);
  // A worker started other than through run has no slot: nothing to arm.
  if (WorkerSlot* slot = find_live_locked(pthread_self())) pthread_setspecific(exit_key, slot);
}

void worker_registry_remove(pthread_t handle) {
  std::lock_guard<SpinLock> hold(registry_lock);
  if (WorkerSlot* slot = find_live_locked(handle)) slot->live.store(false, std::memory_order_relaxed);
}

bool worker_registry_contains(pthread_t handle) {
  std::lock_guard<SpinLock> hold(registry_lock);
  return find_live_locked(handle) != nullptr;
}

bool worker_registry_isalive(pthread_t handle) {
  std::lock_guard<SpinLock> hold(registry_lock);
  if (find_live_locked(handle) == nullptr) return false;
  return pthread_kill(handle, 0) == 0;
}

void worker_registry_cancel(pthread_t handle) {
  std::lock_guard<SpinLock> hold(registry_lock);
  if (find_live_locked(handle) == nullptr) return;
  pthread_cancel(handle);
}
