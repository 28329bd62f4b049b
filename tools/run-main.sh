#!/bin/sh
# Installs the dependencies, builds, lays out the router's program tree and
# runs the supervisor dpi-watch on it in the foreground (Ctrl-C ends it;
# its programs get SIGTERM). Any argument makes every program run with -d.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

LAYOUT=${LAYOUT:-$PWD/out/router}
./tools/layout-router.sh "$LAYOUT" build
exec "$LAYOUT/bin/dpi-watch" "$@"
