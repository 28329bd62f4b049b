#pragma once

// Runs a router tool (argv[0] is its bare name, e.g. "killall") without a
// shell: the tool is looked up in the fixed system directories, forked and
// executed with exactly these arguments, so no configured text can change
// the command. With `quiet`, its standard output and error go to
// /dev/null. Returns the wait status like system(): 0 only when the tool
// exited with 0; -1 when it could not be started.
int run_command(const char* const argv[], bool quiet);

// Kills every process that bears `name` ("killall -9 NAME"); the result
// is of no use to the callers.
void kill_by_name(const char* name);
