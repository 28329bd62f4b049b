#pragma once
#include "supervisor/watch_state.h"

// Installs the upgrade package "ttupgrade.tgz" from the tmp path for the
// update exit `code` (130: program files, 131: script container, 132:
// bookkeeping only), records it in ".bootchk" and deletes the package.
// Without a readable package nothing changes.
void unpack_upgrade(watch_state* state, int code);

// The version recorded in ".bootchk" when none is there.
constexpr const char* kWatchBuiltinVersion = "23.7.20.15";
