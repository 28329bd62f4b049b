#include "engine/startup.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libgen.h>
#include <unistd.h>

namespace {

// Replaces *slot with `value`, dropping what was there.
void replace(char** slot, char* value) {
  free(*slot);
  *slot = value;
}

}  // namespace

int32_t parse_restart_code(const char* text) {
  unsigned long value = strtoul(text, nullptr, 0);
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

bool read_command_line(int argc, char** argv, StartupSettings* s) {
  // "+": stop at the first operand instead of permuting the arguments.
  optind = 0;
  int opt;
  while ((opt = getopt(argc, argv, "+r:m:T:D:A:di")) != -1) {
    switch (opt) {
      case 'r': s->restart_code = parse_restart_code(optarg); break;
      case 'm': break;
      case 'T': replace(&s->tmp_path, realpath(optarg, nullptr)); break;
      case 'D': replace(&s->data_path, realpath(optarg, nullptr)); break;
      case 'A': replace(&s->alive_file, strdup(optarg)); break;
      case 'd': s->debug = true; break;
      case 'i': s->interactive = true; break;
      default: break;  // getopt has already reported it
    }
  }
  s->first_operand = optind;
  return s->debug;
}

void enter_program_dir(const char* argv0) {
  char buf[4096];
  // A longer argv[0] is cut; the directory part of the cut text is used.
  snprintf(buf, sizeof(buf), "%s", argv0);
  if (chdir(dirname(buf)) != 0) {
    // Ignored: the root path is then the directory we were started in.
  }
}

void resolve_paths(StartupSettings* s) {
  char cwd[4096];
  if (getcwd(cwd, sizeof(cwd)) != nullptr) replace(&s->root_path, strdup(cwd));
  if (s->tmp_path == nullptr) s->tmp_path = realpath(kDefaultTmpPath, nullptr);
  if (s->data_path == nullptr) s->data_path = realpath(kDefaultDataPath, nullptr);
}

void startup_free_paths(StartupSettings* s) {
  replace(&s->root_path, nullptr);
  replace(&s->tmp_path, nullptr);
  replace(&s->data_path, nullptr);
}

void startup_free(StartupSettings* s) {
  startup_free_paths(s);
  replace(&s->alive_file, nullptr);
}
