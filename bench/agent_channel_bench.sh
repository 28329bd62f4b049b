#!/bin/sh
# Request round trips of scli_request against the example agent's channel
# server (Lua, LuaSocket) beside the minimal C++ server of bench_channel.
# Usage: bench/agent_channel_bench.sh BUILD_DIR [SECONDS]
set -eu
BUILD=${1:?build directory}
SECONDS_PER_ROUND=${2:-1}
SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d /tmp/bench-agent-XXXXXX)
trap 'kill $DAEMON 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$WORK"' EXIT

mkdir -p "$WORK/bin" "$WORK/tmp" "$WORK/data"
cp "$BUILD/engine/brisel-dpi-inner" "$WORK/bin/"
cp "$SRC"/examples/agent/* "$WORK/bin/"
"$WORK/bin/brisel-dpi-inner" -T "$WORK/tmp" -D "$WORK/data" >"$WORK/daemon.out" 2>&1 &
DAEMON=$!
i=0
while [ ! -S "$WORK/tmp/.__scli" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done

echo "== against the example agent (Lua) =="
"$BUILD/bench/bench_channel" --dir "$WORK/tmp" --seconds "$SECONDS_PER_ROUND" --rounds 5 | tee "$WORK/agent.txt"
echo "== against the minimal C++ server =="
"$BUILD/bench/bench_channel" --seconds "$SECONDS_PER_ROUND" --rounds 5 | tee "$WORK/cpp.txt"

agent=$(awk '/^scli_request:/ {print $2}' "$WORK/agent.txt")
cpp=$(awk '/^scli_request:/ {print $2}' "$WORK/cpp.txt")
[ -n "$agent" ] && [ -n "$cpp" ] || { echo "a measurement failed" >&2; exit 1; }
awk -v a="$agent" -v c="$cpp" 'BEGIN {
  r = a / c
  printf "example agent %.0f/s, C++ server %.0f/s, ratio %.3f (target >= 0.5): %s\n", a, c, r, (r >= 0.5 ? "ok" : "under target")
}'
