/*
 * Locates, reads and deletes the supervisor's boot-check file in the data path.
 */
#include "supervisor/bootchk.h"

#include <cJSON.h>
#include <cstdio>
#include <unistd.h>

#include "common/json_file.h"
#include "common/json_member.h"
#include "supervisor/watch_state.h"

void bootchk_path(char* out, unsigned long size) {
  snprintf(out, size, "%s/%s", kWatchDataPath, ".bootchk");
}

int bootchk_upgraded() {
  char path[kWatchPathSize];
  bootchk_path(path, sizeof(path));
  cJSON* doc = json_read_file(path);
  if (doc == nullptr) return 0;
  // Both tests must hold; when json_read_file gives no document, 0 was already returned above.
  int upgraded = json_member_string(doc, "version") != nullptr && json_member_int(doc, "plugindata") == 1;
  cJSON_Delete(doc);
  return upgraded;
}

int bootchk_clean() {
  char path[kWatchPathSize];
  bootchk_path(path, sizeof(path));
  // An unreadable file counts as absent; the unlink result is not checked, so 1 is returned even
  // if deletion fails.
  if (access(path, R_OK) != 0) return 0;
  unlink(path);
  return 1;
}
