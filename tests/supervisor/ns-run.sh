#!/bin/sh
# ns-run.sh ROOT PROGDIR COMMAND...
# Runs COMMAND from PROGDIR in private mount and PID namespaces where
# ROOT/tmp is mounted on /tmp, so that "/tmp/.uci/" and "killall" reach
# nothing outside the test (nor does faketime's shared memory). When this script's process is killed, the
# namespace and everything in it go too (--kill-child).
# With NS_LEFTOVER=NAME a program ./NAME is started first, as one left
# over from an earlier run; how it ended goes to ROOT/tmp/leftover.status.
set -eu
exec unshare --mount --pid --fork --kill-child --mount-proc --propagation private \
  sh -c '
    root=$1 dir=$2; shift 2
    cd "$dir" || exit 125
    mount --bind "$root/tmp" /tmp || exit 125
    # faketime names its semaphores after pids, which repeat across
    # PID namespaces: each test gets its own /dev/shm.
    mount -t tmpfs -o mode=1777 tmpfs /dev/shm || exit 125
    if [ -n "${NS_LEFTOVER:-}" ]; then
      "./$NS_LEFTOVER" & left=$!
      while [ ! -s "runs-$NS_LEFTOVER.log" ]; do sleep 0.05; done
      "$@" & main=$!
      status=0; wait "$left" || status=$?
      echo "$status" > /tmp/leftover.status
      status=0; wait "$main" || status=$?
      exit "$status"
    fi
    # Not the last command, so the shell stays the namespace init and
    # COMMAND is an ordinary process.
    status=0; "$@" || status=$?
    exit "$status"
  ' ns-run "$@"
