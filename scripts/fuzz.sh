#!/usr/bin/env bash
# Fuzzes the file reader for a number of seconds (default 600) in a clang build of its own;
# further arguments go to libFuzzer (e.g. -max_len=1000000 to look for slow large inputs).
# Seeds: the shared corpus of real MIDI files and the regression inputs in tests/song/fixtures.
# New inputs collect in build-fuzz/fuzz-corpus, inputs that fail in build-fuzz/fuzz-artifacts.
# Not part of CI.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
RUN_SECONDS=${1:-600}
BUILD=${ZELBRIN_FUZZ_BUILD:-$ROOT/build-fuzz}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELBRIN_FUZZ=ON -DZELBRIN_CORE_ONLY=ON -DZELBRIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target fuzz_reader

CORPUS="$BUILD/fuzz-corpus"
ARTIFACTS="$BUILD/fuzz-artifacts"
mkdir -p "$CORPUS" "$ARTIFACTS"
SEEDS=()
for dir in "$ROOT/../shared/corpus" "$ROOT/tests/song/fixtures"; do
  if [ -d "$dir" ]; then SEEDS+=("$dir"); fi
done

exec "$BUILD/fuzz/fuzz_reader" "$CORPUS" "${SEEDS[@]}" \
  -max_total_time="$RUN_SECONDS" -timeout=5 -rss_limit_mb=2048 \
  -artifact_prefix="$ARTIFACTS/" -print_final_stats=1 "${@:2}"
