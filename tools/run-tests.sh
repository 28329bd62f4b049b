#!/bin/sh
# Installs the dependencies, builds, and runs the whole test suite:
# the normal build, then the AddressSanitizer+UBSan and ThreadSanitizer
# builds of the same tests.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh

build() {  # build <dir> <sanitizer>; the benchmarks are built in the normal build only
  bench=ON
  [ -z "$2" ] || bench=OFF
  cmake -S . -B "$1" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRISEL_SANITIZE="$2" -DBRISEL_BENCH=$bench >/dev/null
  cmake --build "$1" -j"$(nproc)"
}
run() {  # run <dir>
  (cd "$1" && ctest --output-on-failure -j"$(nproc)" --timeout 600)
}

# A short run of each libFuzzer harness (ASan+UBSan) when clang is present.
fuzz_briefly() {
  command -v clang++ >/dev/null || return 0
  cmake -S . -B build-fuzz -DBRISEL_FUZZ=ON -DBRISEL_TESTS=OFF -DBRISEL_BENCH=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j"$(nproc)" --target fuzz_unseal fuzz_unzip fuzz_gunzip
  for name in unseal unzip gunzip; do
    work=$(mktemp -d)
    if ! build-fuzz/fuzz/fuzz_$name -max_total_time=20 -artifact_prefix="$work/" \
        "$work" "fuzz/corpus/$name" >"$work/log" 2>&1; then
      tail -n 40 "$work/log"
      echo "fuzz_$name failed; its input is kept in $work"
      exit 1
    fi
    echo "fuzz_$name: clean for 20 s"
    rm -rf "$work"
  done
}

build build ""
run build
fuzz_briefly
if [ "${BRISEL_QUICK:-0}" != 1 ]; then
  build build-asan address
  run build-asan
  build build-tsan thread
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run build-tsan
fi
