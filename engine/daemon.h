#pragma once

// Takes the pid lock "app_b01_run.pid" in `tmp_path`; the descriptor stays
// open for the life of the process. 0 or -1.
int main_run_set(const char* tmp_path);

// Re-creates the alive file empty, renewing its modification time. 0 or -1.
int update_alive_file(const char* path);

// Runs the health cycles until a stop signal; returns its number. Ends the
// process with 128 after four failed probes in a row.
int health_check(const char* alive_file);

// Tells the agent to exit, waits the grace time, ends the process with
// the signal's number.
void main_fini(int signo, int grace_seconds);

// Ends the process with `status` without running static destructors, since
// detached threads may still be running.
[[noreturn]] void daemon_exit(int status);
