#!/bin/sh
# Installs the dependencies, builds, and runs the whole test suite:
# the normal build, then the AddressSanitizer+UBSan and ThreadSanitizer
# builds of the same tests.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh

build() {  # build <dir> <sanitizer>
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISEL_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j"$(nproc)"
}
run() {  # run <dir>
  (cd "$1" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
}

build build ""
run build
if [ "${BRISEL_QUICK:-0}" != 1 ]; then
  build build-asan address
  run build-asan
  build build-tsan thread
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run build-tsan
fi
