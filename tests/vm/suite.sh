#!/usr/bin/env bash
# Runs inside the virtual machine of scripts/vm-test.sh, against the real kernel sequencer:
#   tests/vm/suite.sh BUILD_DIR
# Prints one line per check and fails when any check fails. The timing comparison is
# tests/vm/timing.sh, in a machine of its own.
set -u
BUILD=${1:-build}
SONG=examples/alle-meine-entchen.kar
CLI=$BUILD/src/cli/zelbrin-cli
TOOL=$BUILD/tests/vm_midi_tool
W=$(mktemp -d)
failed=0

check() {
  local name=$1
  shift
  if "$@"; then echo "ok    $name"; else echo "FAIL  $name"; failed=$((failed + 1)); fi
}
# A test program passes with every test run, none skipped.
gtest() {
  local log=$W/gtest.log
  "$@" >"$log" 2>&1
  local rc=$?
  grep -E -A6 'Failure$|^\[  SKIPPED \]' "$log" | head -80
  [ $rc = 0 ] && ! grep -q '^\[  SKIPPED \]' "$log"
}

check "engine against the real sequencer (vm_tests)" gtest "$BUILD/tests/vm_tests"
check "ALSA backend: a message through Midi Through comes back" \
  gtest "$BUILD/tests/platform_tests" --gtest_filter='AlsaMidiSystem.*:-*WithoutSequencer*'

"$CLI" ports >"$W/ports" 2>&1
check "zelbrin-cli ports lists Midi Through and the four virtual ports" \
  bash -c "sed -n '/^Output ports/,/^Input ports/p' '$W/ports' >'$W/outputs' &&
           grep -q '^[0-9]*: 14:Midi Through:Port-0' '$W/outputs' &&
           [ \$(grep -c '^[0-9]*: 2[0-3]:Virtual Raw MIDI 1-[0-3]:VirMIDI' '$W/outputs') = 4 ]"

# The built-in synth plays into the loopback card; the other side of it records.
arecord -q -D hw:Loopback,1,0 -f S16_LE -r 44100 -c 2 -d 9 "$W/synth.wav" 2>"$W/arecord.err" &
REC=$!
sleep 0.5
ZELBRIN_AUDIO_DRIVER=alsa timeout -s INT 7 "$CLI" play "$SONG" --port "Zelbrin GM Synth" >/dev/null 2>"$W/synth.err"
wait $REC
level=$("$TOOL" level "$W/synth.wav" 2 6)
echo "      built-in synth: loudness $level between 2 s and 6 s"
check "the built-in synth is heard on the loopback card" awk -v l="$level" 'BEGIN { exit !(l > 100) }'

# The window, offscreen, plays the song given on its command line to the port it remembers,
# found by its name under another client number. Its settings file is beside the program (the
# guest's copy of the build folder, which vanishes with the guest).
printf '[MIDI-Ports]\r\nOutput=99:Virtual Raw MIDI 1-0:VirMIDI\r\n' >"$BUILD/src/app/Zelbrin.ini"
"$TOOL" record /dev/snd/midiC1D0 "$W/window.rec" 30 &
REC=$!
HOME=$W XDG_CONFIG_HOME=$W QT_QPA_PLATFORM=offscreen timeout -s TERM 25 "$BUILD/src/app/zelbrin" "$SONG" \
  >"$W/window.out" 2>&1
wait $REC
check "the window plays to the remembered port" grep -Eq ' 9[0-9A-F]$' "$W/window.rec" ||
  tail -n 20 "$W/window.out"

rm -rf "$W"
echo "vm suite: $failed failed"
[ "$failed" = 0 ]
