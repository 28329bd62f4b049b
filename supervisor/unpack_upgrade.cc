#include "supervisor/unpack_upgrade.h"

#include <cJSON.h>
#include <cstdio>
#include <unistd.h>

#include "common/json_file.h"
#include "common/json_member.h"
#include "supervisor/bootchk.h"
#include "supervisor/copy_file.h"
#include "supervisor/run_command.h"
#include "supervisor/tarball_check.h"

namespace {

// The package is checked first so that no member can land outside the
// data path; tar is then run without a shell.
bool extract_programs(const char* package) {
  if (!tarball_is_contained(package)) return false;
  const char* const argv[] = {"tar", "-zxf", package, "-C", kWatchDataPath, nullptr};
  return run_command(argv, false) == 0;
}

// The current boot-check object, or a new empty one when it is missing,
// unreadable or not an object.
cJSON* read_bootchk(const char* path) {
  cJSON* doc = json_read_file(path);
  if (doc != nullptr && cJSON_IsObject(doc)) return doc;
  cJSON_Delete(doc);
  return cJSON_CreateObject();
}

void write_bootchk(const char* path, const cJSON* doc) {
  char* text = cJSON_PrintUnformatted(doc);
  if (text == nullptr) return;
  FILE* out = fopen(path, "w");
  if (out != nullptr) {
    fputs(text, out);
    fflush(out);
    fclose(out);
  }
  cJSON_free(text);
}

}  // namespace

void unpack_upgrade(watch_state* state, int code) {
  char package[510];
  snprintf(package, sizeof(package), "%s/%s", kWatchTmpPath, "ttupgrade.tgz");
  if (access(package, R_OK) != 0) return;
  char path[kWatchPathSize];
  bootchk_path(path, sizeof(path));
  cJSON* doc = read_bootchk(path);
  if (doc == nullptr) {
    unlink(package);
    return;
  }
  if (json_member_string(doc, "version") == nullptr)
    cJSON_AddItemToObject(doc, "version", cJSON_CreateString(kWatchBuiltinVersion));
  if (code == 130) {
    if (extract_programs(package)) cJSON_AddItemToObject(doc, "plugindata", cJSON_CreateNumber(1));
  } else if (code == 131) {
    char psec[kWatchPathSize];
    snprintf(psec, sizeof(psec), "%s/%s", kWatchDataPath, "psec");
    copy_file(package, psec);
    cJSON_AddItemToObject(doc, "luadata", cJSON_CreateNumber(1));
  }
  unlink(package);
  write_bootchk(path, doc);
  cJSON_Delete(doc);
}
