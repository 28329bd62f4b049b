#pragma once

// Scans "/proc" in directory order for the first process whose command's
// base name equals `name` and, when `pattern` is given, whose arguments
// (each followed by one blank) contain `pattern`. The command line is read
// up to its first 499 bytes or first newline. Returns the process id, or
// -1 when none matches or `name` is null.
int proc_find_pid(const char* name, const char* pattern);
