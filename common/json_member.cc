/*
 * Typed lookups of one member of a cJSON object, all going through member, which returns nullptr
 * for a null value, a value that is not an object, or a null name.
 */
#include "common/json_member.h"

#include <cJSON.h>

namespace {
// A value that is not an object has no members.
const cJSON* member(const cJSON* obj, const char* name) {
  if (obj == nullptr || !cJSON_IsObject(obj) || name == nullptr) return nullptr;
  return cJSON_GetObjectItem(obj, name);
}
}  // namespace

const char* json_member_string(const cJSON* obj, const char* name) {
  const cJSON* item = member(obj, name);
  if (item == nullptr || !cJSON_IsString(item)) return nullptr;
  return item->valuestring;
}

int json_member_int(const cJSON* obj, const char* name) {
  const cJSON* item = member(obj, name);
  if (item == nullptr) return 0;
  if (cJSON_IsTrue(item)) return 1;
  // A number of 2.7 gives 2; a string such as "5" falls through to 0.
  if (cJSON_IsNumber(item)) return item->valueint;
  return 0;
}

bool json_member_true(const cJSON* obj, const char* name) {
  const cJSON* item = member(obj, name);
  return item != nullptr && cJSON_IsTrue(item);
}
