/*
 * Keeps one process-wide queue of messages, each tagged with a recipient id, behind one mutex.
 * Entries from message_entry_new are appended by push and later taken one at a time by recipient,
 * oldest first; they may be put back at the front, copied out whole by snapshot, or dropped
 * together by flush.
 */
#include "modules/thread/message_queue.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Both are constant-initialised before any code runs, so the queue exists
// once per process before the first engine opens the module, and opening
// the module again in a new worker's engine never resets it.
ListNode queue_head = {&queue_head, &queue_head};
std::mutex queue_lock;

MessageEntry* entry_of(ListNode* node) {
  // Recovers the entry by subtracting the link's offset; this is valid only for links inside a
  // MessageEntry, which is why every scan stops at &queue_head before calling it.
  return reinterpret_cast<MessageEntry*>(reinterpret_cast<char*>(node) -
                                         offsetof(MessageEntry, link));
}

char* copy_text(const char* text, size_t length) {
  // One extra byte holds the trailing NUL: a length of 3 allocates 4 and sets copy[3], and NULs
  // within the length are copied as they are.
  char* copy = static_cast<char*>(malloc(length + 1));
  if (copy == nullptr) return nullptr;
  memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void free_list(ListNode* head) {
  // Runs without the queue lock, so the list must already be private to the caller.
  while (!list_empty(head)) {
    MessageEntry* entry = entry_of(head->next);
    list_del(&entry->link);
    message_entry_free(entry);
  }
}

}  // namespace

MessageEntry* message_entry_new(int64_t recipient, const char* text, size_t length) {
  MessageEntry* entry = static_cast<MessageEntry*>(calloc(1, sizeof(MessageEntry)));
  if (entry == nullptr) return nullptr;
  entry->text = copy_text(text, length);
  if (entry->text == nullptr) {
    free(entry);
    return nullptr;
  }
  list_init(&entry->link);
  entry->recipient = recipient;
  entry->length = length;
  return entry;
}

void message_entry_free(MessageEntry* entry) {
  if (entry == nullptr) return;
  free(entry->text);
  free(entry);
}

void message_queue_push(MessageEntry* entry) {
  std::lock_guard<std::mutex> hold(queue_lock);
  list_add_tail(&entry->link, &queue_head);
}

MessageEntry* message_queue_take(int64_t recipient) {
  std::lock_guard<std::mutex> hold(queue_lock);
  // Scanning from the head finds the oldest entry for that recipient first; list_del leaves the
  // returned link pointing to itself.
  for (ListNode* node = queue_head.next; node != &queue_head; node = node->next) {
    MessageEntry* entry = entry_of(node);
    if (entry->recipient == recipient) {
      list_del(node);
      return entry;
    }
  }
  return nullptr;
}

void message_queue_put_back(MessageEntry* entry) {
  std::lock_guard<std::mutex> hold(queue_lock);
  list_add(&entry->link, &queue_head);
}

bool message_queue_snapshot(MessageSnapshot* out) {
  std::lock_guard<std::mutex> hold(queue_lock);
  size_t count = 0;
  // The lock is held across both passes, so the count cannot change before the copies are made.
  for (ListNode* node = queue_head.next; node != &queue_head; node = node->next) ++count;
  MessageSnapshot snap;
  // Asking for at least one element keeps an empty queue from making a zero-size request whose
  // null result would read as failure.
  snap.entries = static_cast<MessageEntry*>(calloc(count > 0 ? count : 1, sizeof(MessageEntry)));
  if (snap.entries == nullptr) return false;
  for (ListNode* node = queue_head.next; node != &queue_head; node = node->next) {
    const MessageEntry* entry = entry_of(node);
    MessageEntry& copy = snap.entries[snap.count];
    copy.recipient = entry->recipient;
    copy.length = entry->length;
    copy.text = copy_text(entry->text, entry->length);
    if (copy.text == nullptr) {
      message_snapshot_free(&snap);
      return false;
    }
    // Counted only after its text exists, so message_snapshot_free frees exactly the copies made.
    ++snap.count;
  }
  *out = snap;
  return true;
}

void message_snapshot_free(MessageSnapshot* snapshot) {
  for (size_t i = 0; i < snapshot->count; ++i) free(snapshot->entries[i].text);
  free(snapshot->entries);
  snapshot->entries = nullptr;
  snapshot->count = 0;
}

void message_queue_flush() {
  // The entries are moved to a private list under the lock and freed after
  // it, so other threads wait only for the unlinking.
  ListNode dropped;
  list_init(&dropped);
  {
    std::lock_guard<std::mutex> hold(queue_lock);
    // Needed: splicing an empty queue would link dropped to queue_head itself, and free_list would
    // then treat the head as an entry.
    if (list_empty(&queue_head)) return;
    dropped.next = queue_head.next;
    dropped.prev = queue_head.prev;
    dropped.next->prev = &dropped;
    dropped.prev->next = &dropped;
    list_init(&queue_head);
  }
  free_list(&dropped);
}
