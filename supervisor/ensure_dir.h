#pragma once

// Makes sure the directory `path` exists, creating it with mode 0777.
// 0 when it exists afterwards, -1 (after printing why) when it cannot be made.
int ensure_dir(const char* path);
