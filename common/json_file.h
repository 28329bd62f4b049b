#pragma once

struct cJSON;

// Reads a whole non-empty file and parses it as JSON. The caller frees the
// tree with cJSON_Delete. Returns nullptr when the file is missing, empty,
// unreadable or not JSON. Text after the first complete value is ignored.
cJSON* json_read_file(const char* path);
