/*
 * Picks the directories the agent script and the signatures load from: both start as the root
 * path, and a .bootchk JSON file in the data path can switch either one to the data path.
 */
#include "host/bootchk.h"

#include <cJSON.h>
#include <cstdio>

#include "common/json_file.h"
#include "common/json_member.h"

void bootchk_read(const char* data_path, const char* name, const char* root_path, char* lua_path,
                  char* sig_path) {
  // Defaults are written first, so every early return still leaves both buffers filled; an absent
  // root path gives an empty string.
  snprintf(lua_path, kHostPathSize, "%s", root_path ? root_path : "");
  snprintf(sig_path, kHostPathSize, "%s", root_path ? root_path : "");
  if (data_path == nullptr) return;

  char path[kHostPathSize];
  snprintf(path, sizeof(path), "%s/%s", data_path, name);
  cJSON* tree = json_read_file(path);
  if (tree == nullptr) return;
  if (json_member_int(tree, "luadata") == 1) snprintf(lua_path, kHostPathSize, "%s", data_path);
  if (json_member_int(tree, "sigdata") == 1) snprintf(sig_path, kHostPathSize, "%s", data_path);
  cJSON_Delete(tree);
}
