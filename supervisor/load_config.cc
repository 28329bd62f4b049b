#include "supervisor/load_config.h"

#include <cJSON.h>
#include <cstdio>
#include <cstring>
#include <memory>

#include "common/json_file.h"
#include "common/json_member.h"

namespace {

struct JsonDeleter {
  void operator()(cJSON* json) const { cJSON_Delete(json); }
};

void use_default_table(watch_state* state) {
  state->proc_count = 1;
  snprintf(state->procs[0].name, sizeof(state->procs[0].name), "%s", kWatchDefaultProc);
  state->procs[0].alive_path[0] = '\0';
  state->procs[0].pid = 0;
}

// A name is handed to execv and killall as one argument: it must be
// non-empty, must not read as an option, and must fit the argument slots
// (a cut name would start or kill a different program).
bool name_is_usable(const char* name, bool watched) {
  size_t len = strlen(name);
  size_t limit = watched ? kWatchWatchedNameMax : kWatchNameMax;
  if (len == 0 || name[0] == '-') {
    printf("config: process name \"%s\" is not a program file name\n", name);
    return false;
  }
  if (len > limit) {
    printf("config: process name of %zu bytes is longer than %zu\n", len, limit);
    return false;
  }
  return true;
}

// Fills entry `i` from one element of "processes"; false when invalid.
bool load_entry(const cJSON* element, int i, watch_state* state) {
  const char* base = json_member_string(element, "base");
  if (base == nullptr) return false;
  bool watched = json_member_true(element, "excheck");
  if (!name_is_usable(base, watched)) return false;
  watch_proc& proc = state->procs[i];
  snprintf(proc.name, sizeof(proc.name), "%s", base);
  proc.pid = 0;
  proc.alive_path[0] = '\0';
  if (watched) snprintf(proc.alive_path, sizeof(proc.alive_path), "%s/%s.alive", kWatchTmpPath, base);
  return true;
}

}  // namespace

int load_config(const char* path, watch_state* state) {
  std::unique_ptr<cJSON, JsonDeleter> doc(json_read_file(path));
  if (!doc) return -1;
  const cJSON* watch = cJSON_GetObjectItem(doc.get(), "__watch");
  const cJSON* procs = watch != nullptr ? cJSON_GetObjectItem(watch, "processes") : nullptr;
  int count = procs != nullptr ? cJSON_GetArraySize(procs) : 0;
  if (count == 0) {
    use_default_table(state);
    return 0;
  }
  // The table has four entries; more would be silently dropped or, worse,
  // written past the table, so such a configuration is refused.
  if (count > kWatchMaxProcs) {
    printf("config: %d processes listed, at most %d are supported\n", count, kWatchMaxProcs);
    return -1;
  }
  state->proc_count = count;
  for (int i = 0; i < count; ++i) {
    if (!load_entry(cJSON_GetArrayItem(procs, i), i, state)) return -1;
  }
  return 0;
}
