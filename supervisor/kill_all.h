#pragma once
#include "supervisor/watch_state.h"

// Forgets every child and kills every process bearing a configured name.
void kill_all(watch_state* state);
