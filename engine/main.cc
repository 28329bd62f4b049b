// Entry point of brisel-dpi-inner: the daemon, or the "zizi" client and
// the "ut" runner when started under those names.
#include <cstring>
#include <libgen.h>

#include "engine/log.h"
#include "engine/modes.h"
#include "engine/startup.h"

namespace {

// basename() may modify its argument, so it works on a copy.
bool program_name_is(const char* argv0, const char* name) {
  char buf[4096];
  strncpy(buf, argv0, sizeof(buf) - 1);
  buf[sizeof(buf) - 1] = '\0';
  return strcmp(basename(buf), name) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  StartupSettings settings;
  if (read_command_line(argc, argv, &settings)) log_set_level("info", nullptr);
  if (argc > 0 && argv[0] != nullptr) enter_program_dir(argv[0]);
  resolve_paths(&settings);

  const char* argv0 = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  if (program_name_is(argv0, "zizi")) return run_zizi_mode(&settings, argc, argv);
  if (program_name_is(argv0, "ut")) return run_unittest_mode(&settings, argc, argv);
  return run_daemon_mode(&settings);
}
