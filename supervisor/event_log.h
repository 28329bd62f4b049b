#pragma once
#include <cstddef>

// Appends one whole line to the event log (the run file) with a single
// write, so lines of the two threads never interleave. Skipped when the
// descriptor is not positive.
void event_log_write(int fd, const char* line);
