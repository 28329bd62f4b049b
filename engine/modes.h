#pragma once
#include "engine/startup.h"

// The three modes the program file serves, chosen by its basename.
int run_zizi_mode(StartupSettings* settings, int argc, char** argv);
int run_unittest_mode(StartupSettings* settings, int argc, char** argv);
int run_daemon_mode(StartupSettings* settings);
