#include "engine/modes.h"

int run_zizi_mode(StartupSettings* settings, int argc, char** argv) {
  startup_free(settings);
  return 0;
}
