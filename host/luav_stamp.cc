#include "host/luav_stamp.h"

#include <atomic>
#include <cstring>

namespace {

// Written by whichever engine unseals last, read by show_luav on any
// thread: one 32-bit atomic word, so a reader never sees half of a stamp.
std::atomic<uint32_t> g_luav_stamp{0};

}  // namespace

void luav_stamp_store(const unsigned char bytes[4]) {
  uint32_t word;
  memcpy(&word, bytes, sizeof(word));
  g_luav_stamp.store(word, std::memory_order_relaxed);
}

void luav_stamp_load(unsigned char bytes[4]) {
  uint32_t word = g_luav_stamp.load(std::memory_order_relaxed);
  memcpy(bytes, &word, sizeof(word));
}
