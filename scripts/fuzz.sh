#!/usr/bin/env bash
# Fuzzes the file reader in a clang build of its own. Not part of CI.
#   scripts/fuzz.sh [reader|roundtrip|playlist] [SECONDS] [libFuzzer options...]
# reader (default): any bytes must end in a result code; roundtrip: read, write, read again must
# keep every channel event and SysEx message; playlist: song titles and M3U lists, which must read
# back as they were written. SECONDS defaults to 600.
# Seeds come from two folders, and the run refuses to start when both are missing or empty:
#   ../shared/corpus      real MIDI files from other projects (beside the project, never copied in)
#   tests/song/fixtures   every input that fuzzing ever found failing, kept as a regression fixture
# New inputs collect in build-fuzz/fuzz-corpus-TARGET, failing ones in build-fuzz/fuzz-artifacts:
# copy each of those into tests/song/fixtures once the fault is mended.
# Inputs are at most 4 KiB (ZELBRIN_FUZZ_MAX_LEN): libFuzzer would otherwise take the size of
# the largest seed. In 40 s from the same seeds, 4 KiB ran the reader at 5 500 inputs/s and the
# round trip at 2 200/s, 64 KiB at 1 200 and 400, and the smaller inputs reached more code; 4 KiB
# still holds a header with more than 255 tracks.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$(pwd)
TARGET=reader
if [ "${1:-}" = reader ] || [ "${1:-}" = roundtrip ] || [ "${1:-}" = playlist ]; then
  TARGET=$1
  shift
fi
RUN_SECONDS=${1:-600}
BUILD=${ZELBRIN_FUZZ_BUILD:-$ROOT/build-fuzz}
MAX_LEN=${ZELBRIN_FUZZ_MAX_LEN:-4096}

SEEDS=()
for dir in "$ROOT/../shared/corpus" "$ROOT/tests/song/fixtures"; do
  if [ -d "$dir" ] && [ -n "$(find "$dir" -type f -print -quit)" ]; then SEEDS+=("$dir"); fi
done
if [ ${#SEEDS[@]} -eq 0 ]; then
  echo "fuzz.sh: no seeds: neither ../shared/corpus nor tests/song/fixtures holds a file" >&2
  exit 2
fi
echo "fuzz.sh: seeds from ${SEEDS[*]}" >&2

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELBRIN_FUZZ=ON -DZELBRIN_CORE_ONLY=ON -DZELBRIN_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD" --target "fuzz_$TARGET"

CORPUS="$BUILD/fuzz-corpus-$TARGET"
ARTIFACTS="$BUILD/fuzz-artifacts"
mkdir -p "$CORPUS" "$ARTIFACTS"
exec "$BUILD/fuzz/fuzz_$TARGET" "$CORPUS" "${SEEDS[@]}" \
  -max_total_time="$RUN_SECONDS" -max_len="$MAX_LEN" -timeout=5 -rss_limit_mb=2048 \
  -artifact_prefix="$ARTIFACTS/$TARGET-" -print_final_stats=1 "${@:2}"
