#pragma once

struct cJSON;

// Member lookups on a JSON object; names match without regard to case and
// the first matching member counts.

// The member's text when it is a string, else nullptr.
const char* json_member_string(const cJSON* obj, const char* name);
// The member's integer value (integer part of a number), 1 for the literal
// true, 0 when absent or of any other type.
int json_member_int(const cJSON* obj, const char* name);
// Whether the member is the literal true.
bool json_member_true(const cJSON* obj, const char* name);
