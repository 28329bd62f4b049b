#!/bin/sh
# Installs the dependencies, builds, and runs the main job.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

# A program directory as on the router: the program, its links and the
# example agent beside it.
LAYOUT=${LAYOUT:-$PWD/out/router}
mkdir -p "$LAYOUT/bin" "$LAYOUT/data" /tmp/.uci
cp build/engine/brisel-dpi-inner "$LAYOUT/bin/"
ln -sf brisel-dpi-inner "$LAYOUT/bin/zizi"
ln -sf brisel-dpi-inner "$LAYOUT/bin/ut"
cp examples/agent/* "$LAYOUT/bin/"
exec "$LAYOUT/bin/ut" "$@"
