#pragma once

// Writes "<time>: <name> exited normally with code(N)" or
// "<time>: <name> killed by signal(N)" to the event log `log_fd`.
void report_exit(int code, int exited, const char* name, int log_fd);
