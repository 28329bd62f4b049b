#pragma once
#include <cstdint>

// Start-up settings of the engine program, filled by the command line and
// the path defaults. Strings are malloc'ed (realpath / strdup) and freed
// with startup_free.
struct StartupSettings {
  int32_t restart_code = 0;
  bool interactive = false;
  bool debug = false;
  char* tmp_path = nullptr;    // absolute, no trailing slash, or absent
  char* data_path = nullptr;   // absolute, no trailing slash, or absent
  char* root_path = nullptr;   // the working directory after start-up
  char* alive_file = nullptr;  // used unchanged
  int first_operand = 0;       // index of the first non-option argument
};

constexpr const char* kDefaultTmpPath = "/tmp/.uci/";
constexpr const char* kDefaultDataPath = "../data/";

// Reads the options (-r -m -T -D -A -d -i); relative -T/-D are resolved
// against the current directory at once. Returns the debug flag.
bool read_command_line(int argc, char** argv, StartupSettings* settings);

// Changes into the directory part of argv[0]; a failure is ignored.
void enter_program_dir(const char* argv0);

// Root path from the working directory; absent tmp/data paths from the
// defaults, resolved against the working directory.
void resolve_paths(StartupSettings* settings);

// Frees the three path strings (root, tmp, data).
void startup_free_paths(StartupSettings* settings);
// Frees every string.
void startup_free(StartupSettings* settings);

// The "-r" text read like strtoul with base 0, kept as a signed 32-bit value.
int32_t parse_restart_code(const char* text);
