/*
 * Hands the root path and every argument after argv[0] to the unit-test runner, then frees the
 * settings.
 */
#include "engine/modes.h"
#include "host/unittest_mode.h"

int run_unittest_mode(StartupSettings* settings, int argc, char** argv) {
  app_lcmd_unittest(settings->root_path, argc - 1, argv + 1);
  startup_free(settings);
  return 0;
}
