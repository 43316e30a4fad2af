#!/usr/bin/env bash
# Runs inside the virtual machine: the same song to the same raw MIDI port by aplaymidi and by
# zelbrin-cli play, one after the other, RUNS times; each event against its time in the song.
#   tests/vm/timing.sh BUILD_DIR [RUNS]
# Prints the figures of every run; fails only when Zelbrin delivers fewer of the song's events
# than aplaymidi. How late is a measurement, not a check: see bench/vm_timing.sh.
set -u
BUILD=${1:-build}
RUNS=${2:-1}
SONG=examples/alle-meine-entchen.kar
CLI=$BUILD/src/cli/zelbrin-cli
TOOL=$BUILD/tests/vm_midi_tool
W=$(mktemp -d)
failed=0
echo "      timing: $(nproc) processor(s), clock $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"
# Records what arrives at the fourth virtual port into FILE while the player runs.
record() {
  local file=$1
  shift
  "$TOOL" record /dev/snd/midiC1D3 "$file" 60 2>/dev/null &
  local recorder=$!
  sleep 0.3
  "$@"
  wait $recorder
}
for run in $(seq "$RUNS"); do
  record "$W/aplaymidi.rec" aplaymidi -p 23:0 "$SONG"
  # The built-in synth stays closed: this compares sequencer paths.
  record "$W/zelbrin.rec" env ZELBRIN_AUDIO_DRIVER=none \
    "$CLI" play "$SONG" --port "Virtual Raw MIDI 1-3" 2>/dev/null
  reference=$(VM_TIMING_SERIES=1 "$TOOL" timing "$SONG" "$W/aplaymidi.rec" 2>>"$W/aplaymidi.all")
  ours=$(VM_TIMING_SERIES=1 "$TOOL" timing "$SONG" "$W/zelbrin.rec" 2>>"$W/zelbrin.all")
  echo "      timing run $run: aplaymidi: $reference"
  echo "      timing run $run: zelbrin:   $ours"
  if [ "$(echo "$ours" | awk '{print $2}')" -ge "$(echo "$reference" | awk '{print $2}')" ]; then
    echo "ok    timing run $run: as many events of the song arrive as from aplaymidi"
  else
    echo "FAIL  timing run $run: as many events of the song arrive as from aplaymidi"
    failed=$((failed + 1))
  fi
done
# One emulator stall that holds up a single chord decides the p99 of one play; over all plays it
# takes more than one.
pooled() {
  awk '{print $2}' "$1" | sort -g | awk '{v[NR] = $1} END {
    if (NR == 0) exit
    n = NR - 1
    printf "events %d, late ms: median %.2f p95 %.2f p99 %.2f max %.2f\n", NR,
      v[int(0.5 * n + 0.5) + 1], v[int(0.95 * n + 0.5) + 1], v[int(0.99 * n + 0.5) + 1], v[NR] }'
}
if [ "$RUNS" -gt 1 ]; then
  echo "      all $RUNS runs: aplaymidi: $(pooled "$W/aplaymidi.all")"
  echo "      all $RUNS runs: zelbrin:   $(pooled "$W/zelbrin.all")"
fi
rm -rf "$W"
[ "$failed" = 0 ]
