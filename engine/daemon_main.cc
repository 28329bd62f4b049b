#include "engine/log.h"
#include "engine/modes.h"
#include "engine/stop_signal.h"

int run_daemon_mode(StartupSettings* settings) {
  install_signal_handlers();
  log_write(LOG_FATAL, "main", "daemon mode is not available in this build");
  startup_free(settings);
  return 129;
}
