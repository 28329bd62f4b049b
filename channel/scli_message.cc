/*
 * Turns one to three command-line words into one JSON command text on the heap: a help request, a
 * single action, a subtype with an action, or a subtype and action merged into a given object.
 * scli_build_message checks the word count and dispatches on the first word and the count. The
 * builders either format into a fixed buffer and copy it, or edit a parsed cJSON tree and print
 * it. Any failure leaves at most one text in *errmsg.
 */
#include "channel/scli_message.h"

#include <cjson/cJSON.h>
#include <cstdio>
#include <cstring>
#include <memory>

#include "channel/errmsg.h"

const char kScliUsage[] =
    "usage is following:\n\n"
    "1. ./CLI_client '{}'\n"
    "    all is in one json\n"
    "2. ./CLI_client help [subtype action]\n"
    "    help usage\n"
    "       only help, means all brief help\n"
    "       help and subtype, means subtype help\n"
    "       help and subtype and action, means action help for such subtype\n"
    "3. ./CLI_client subtype[:type] action ['{}']\n"
    "   args will be expanded to '{type = type, subtype = subtype, action = action, ...}'\n"
    "   last parameter can be empty if action need not any parameter\n";

namespace {

struct JsonDeleter {
  void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

// Word forms are filled into a fixed buffer; longer results are cut.
constexpr size_t kMessageBuffer = 256;

// Copies the stack buffer to the heap, so the result outlives the builder's frame.
char* heap_copy(const char* text, char** errmsg) {
  char* copy = strdup(text);
  if (copy == nullptr) set_errmsg(errmsg, "malloc failed");
  return copy;
}

// One to three words give zero to two members after the action; for the words help net the text is
// {"action":"help", "subtype":"net"}.
char* build_help(int nwords, char** words, char** errmsg) {
  char buf[kMessageBuffer];
  if (nwords == 1)
    snprintf(buf, sizeof(buf), "{\"action\":\"help\"}");
  else if (nwords == 2)
    snprintf(buf, sizeof(buf), "{\"action\":\"help\", \"subtype\":\"%s\"}", words[1]);
  else
    snprintf(buf, sizeof(buf), "{\"action\":\"help\", \"subtype\":\"%s\", \"name\":\"%s\"}", words[1],
             words[2]);
  return heap_copy(buf, errmsg);
}

char* build_single_word(const char* word, char** errmsg) {
  // A whole message is passed on as it is: the agent judges it, and the
  // program's own messages are longer than a word buffer.
  if (word[0] == '{') return heap_copy(word, errmsg);
  // A lone word starting with [ yields nullptr and leaves *errmsg untouched.
  if (word[0] == '[') return nullptr;
  char buf[kMessageBuffer];
  snprintf(buf, sizeof(buf), "{\"action\":\"%s\"}", word);
  return heap_copy(buf, errmsg);
}

// For the words net status the text is {"action":"status", "subtype":"net"}.
char* build_subtype_action(const char* subtype, const char* action, char** errmsg) {
  char buf[kMessageBuffer];
  snprintf(buf, sizeof(buf), "{\"action\":\"%s\", \"subtype\":\"%s\"}", action, subtype);
  return heap_copy(buf, errmsg);
}

// On success the object owns the new item; on failure the item is deleted here, so nothing leaks.
bool append_string(cJSON* object, const char* key, const char* value) {
  cJSON* item = cJSON_CreateString(value);
  if (item == nullptr) return false;
  if (cJSON_AddItemToObject(object, key, item)) return true;
  cJSON_Delete(item);
  return false;
}

// The third word carries the action's own members; subtype and action are
// appended after them.
char* build_merged(const char* subtype, const char* action, const char* json, char** errmsg) {
  // With the words net set {"mtu":1} the result is {"mtu":1,"subtype":"net","action":"set"};
  // JsonPtr frees the tree on every path.
  JsonPtr root(cJSON_Parse(json));
  if (!root) {
    set_errmsg(errmsg, "failed to json parse");
    return nullptr;
  }
  if (!append_string(root.get(), "subtype", subtype) || !append_string(root.get(), "action", action)) {
    set_errmsg(errmsg, "malloc failed");
    return nullptr;
  }
  char* text = cJSON_PrintUnformatted(root.get());
  if (text == nullptr) set_errmsg(errmsg, "failed to PrintUnformatted");
  return text;
}

}  // namespace

char* scli_build_message(int nwords, char** words, char** errmsg) {
  if (nwords < 1 || nwords > 3 || words == nullptr) {
    set_errmsg(errmsg, kScliUsage);
    return nullptr;
  }
  // Help is tested before the count, so help with two more words still goes to build_help and
  // never to the merge.
  if (strcmp(words[0], "help") == 0) return build_help(nwords, words, errmsg);
  if (nwords == 1) return build_single_word(words[0], errmsg);
  if (nwords == 2) return build_subtype_action(words[0], words[1], errmsg);
  return build_merged(words[0], words[1], words[2], errmsg);
}
