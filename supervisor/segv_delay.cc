/*
 * Grows as 600 × count − 540 seconds, e.g. count 2 gives 660, until the count reaches 4.
 */
#include "supervisor/segv_delay.h"

int segv_delay(watch_state* state) {
  state->segv_count += 1;
  if (state->segv_count >= 4) return 7200;
  return 600 * static_cast<int>(state->segv_count) - 540;
}
