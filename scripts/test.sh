#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the tests against a real kernel in a
# virtual machine, then the core tests under AddressSanitizer + UndefinedBehaviorSanitizer and
# the engine tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
JOBS=$(nproc)

scripts/setup.sh

echo "== build (warnings as errors)"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELBRIN_WERROR=ON >/dev/null
cmake --build build -j "$JOBS"
(cd build && ctest --output-on-failure -j "$JOBS")
echo "== desktop files and Debian package"
scripts/check-package.sh build

echo "== real kernel: the ALSA sequencer and a sound card in a virtual machine"
scripts/vm-test.sh build

echo "== core tests under AddressSanitizer + UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELBRIN_WERROR=ON \
  -DZELBRIN_CORE_ONLY=ON -DZELBRIN_SANITIZE=address,undefined >/dev/null
cmake --build build-asan -j "$JOBS" --target song_tests
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -R '^song_tests$')

if [ -d "$ROOT/tests/engine" ] && ls "$ROOT"/tests/engine/*.cpp >/dev/null 2>&1; then
  echo "== engine tests under ThreadSanitizer"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZELBRIN_WERROR=ON \
    -DZELBRIN_CORE_ONLY=ON -DZELBRIN_SANITIZE=thread >/dev/null
  cmake --build build-tsan -j "$JOBS" --target engine_tests
  (cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp" \
    ctest --output-on-failure -R '^engine_tests$')
fi

echo "== all tests passed"
