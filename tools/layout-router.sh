#!/bin/sh
# layout-router.sh DIR [BUILD_DIR]
# Lays out the device tree from a build (default: build/):
#   DIR/bin/   dpi-watch, brisel-dpi-inner with its "zizi" and "ut" links,
#              "config" and the example agent
#   DIR/data/  the data path ("../data/" seen from bin/), kept as it is:
#              it holds installed upgrades and ".bootchk" between runs.
set -eu
[ $# -ge 1 ] || { echo "usage: $0 DIR [BUILD_DIR]" >&2; exit 2; }
src=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
build=${2:-$src/build}
mkdir -p "$dir/bin" "$dir/data"
cp "$build/supervisor/dpi-watch" "$dir/bin/dpi-watch"
cp "$build/engine/brisel-dpi-inner" "$dir/bin/brisel-dpi-inner"
ln -sf brisel-dpi-inner "$dir/bin/zizi"
ln -sf brisel-dpi-inner "$dir/bin/ut"
cp "$src/packaging/config" "$dir/bin/config"
cp "$src/examples/agent/"* "$dir/bin/"
echo "router tree laid out in $dir"
