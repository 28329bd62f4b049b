#pragma once

// Copies `src` to `dst` (created or truncated, mode 0700). 0 after a
// complete copy; -1 when either file cannot be opened (printed) or a read
// or write fails part-way.
int copy_file(const char* src, const char* dst);
