#pragma once
#include <cstddef>
#include <cstdint>

#include "modules/thread/message_list.h"

// The process-wide message queue shared by every engine: one list in
// sending order, one lock. The functions below take the lock themselves
// and never call into Lua, so no Lua error can leave the lock held.

// One queued message. `text` is a heap copy with a NUL after `length`
// bytes (which may themselves hold NULs).
struct MessageEntry {
  ListNode link;
  int64_t recipient;
  char* text;
  size_t length;
};

// A new entry with a copy of the text, or nullptr when out of memory.
MessageEntry* message_entry_new(int64_t recipient, const char* text, size_t length);
void message_entry_free(MessageEntry* entry);

// Appends at the end of the queue; the queue owns the entry from now on.
void message_queue_push(MessageEntry* entry);

// Unlinks and returns the oldest entry for `recipient`, or nullptr. The
// caller owns it.
MessageEntry* message_queue_take(int64_t recipient);

// Puts an entry that `message_queue_take` handed out back at the front,
// where it is again the oldest for its recipient (used when it could not
// be delivered).
void message_queue_put_back(MessageEntry* entry);

// A copy of the queue's entries, oldest first.
struct MessageSnapshot {
  MessageEntry* entries = nullptr;  // array of `count` copies (links unused)
  size_t count = 0;
};
// False when out of memory (nothing is left allocated then).
bool message_queue_snapshot(MessageSnapshot* out);
void message_snapshot_free(MessageSnapshot* snapshot);

// Drops every entry, for all recipients.
void message_queue_flush();
