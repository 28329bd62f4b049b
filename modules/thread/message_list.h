#pragma once

// A circular doubly linked list with a head node: empty when the head
// links to itself. Nodes are embedded in the records they link.
struct ListNode {
  ListNode* next;
  ListNode* prev;
};

inline void list_init(ListNode* head) {
  head->next = head;
  head->prev = head;
}

inline bool list_empty(const ListNode* head) { return head->next == head; }

inline void list_insert_between(ListNode* node, ListNode* prev, ListNode* next) {
  node->prev = prev;
  node->next = next;
  prev->next = node;
  next->prev = node;
}

// Appends at the end (just before the head).
inline void list_add_tail(ListNode* node, ListNode* head) {
  list_insert_between(node, head->prev, head);
}

// Inserts at the front (just after the head).
inline void list_add(ListNode* node, ListNode* head) {
  list_insert_between(node, head, head->next);
}

inline void list_del(ListNode* node) {
  node->prev->next = node->next;
  node->next->prev = node->prev;
  node->next = node;
  node->prev = node;
}
