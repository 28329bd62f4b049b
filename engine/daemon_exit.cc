/*
 * Ends the process at once after flushing every stdio stream, which _exit itself would skip.
 */
#include <cstdio>
#include <unistd.h>

#include "engine/daemon.h"

void daemon_exit(int status) {
  fflush(nullptr);
  _exit(status);
}
