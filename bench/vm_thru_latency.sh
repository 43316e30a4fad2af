#!/usr/bin/env bash
# How long a key played on a MIDI input takes to be heard through the built-in synth, in the
# virtual machine (scripts/vm-run.sh): zelbrin-cli plays a song without notes on the built-in
# synth into the loopback card, raw note-ons go into the first virtual raw MIDI port, and
# thru_latency finds each one's onset on the card's capture side.
#   bench/vm_thru_latency.sh [BUILD_DIR] [NOTES] [PROCESSORS] [-- ZELBRIN-CLI OPTIONS]
# Prints every note and p50/p99 twice: on a card that plays at a steady rate, and at the kernel
# timer tick at which the loopback card moved the sound to its capture side (up to 4 ms later).
# Keep the machine otherwise quiet while it runs. VM_LOOPBACK_ON_DUMMY=1: the loopback card moves
# sound at the 64-frame periods of a dummy card played meanwhile (a high-resolution timer), as a
# card with its own interrupt does, instead of at the kernel's ticks; two processors keep that
# dummy stream from stalling under emulation.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = --in-vm ]; then
  shift
  BUILD=$1 NOTES=$2
  shift 2
  W=$(mktemp -d)
  "$BUILD/bench/thru_latency" song "$W/quiet.mid" $((NOTES + 30))
  echo "      thru latency: $(nproc) processor(s), clock $(cat /sys/devices/system/clocksource/clocksource0/current_clocksource)"
  if [ "${VM_LOOPBACK_ON_DUMMY:-}" = 1 ]; then
    chrt -f 40 aplay -q -D hw:2,0 -f S16_LE -r 44100 -c 2 --period-size=64 --buffer-size=8192 /dev/zero &
    DUMMY=$!
    sleep 1
  fi
  ZELBRIN_AUDIO_DRIVER=alsa "$BUILD/src/cli/zelbrin-cli" play "$W/quiet.mid" --port "Zelbrin GM Synth" \
    --reverb off --chorus off "$@" >"$W/play.out" 2>"$W/play.err" &
  PLAYER=$!
  # The synth is open once the player says where it plays; a font loads slowly under emulation.
  for _ in $(seq 100); do
    grep -q . "$W/play.err" "$W/play.out" 2>/dev/null && break
    sleep 0.1
  done
  # What the card took of the buffer asked for, before any growth, and after.
  loopback_took() {
    local p
    for p in /proc/asound/card0/pcm0p/sub*/hw_params; do
      if grep -q period_size "$p"; then
        echo "      loopback card took ($1): $(grep -E 'period_size|buffer_size' "$p" | tr '\n' ' ')"
      fi
    done
  }
  loopback_took start
  sleep 2
  loopback_took measuring
  rc=0
  [ -n "${THRU_DEBUG:-}" ] && aconnect -l
  "$BUILD/bench/thru_latency" measure hw:Loopback,1,0 /dev/snd/midiC1D0 "$NOTES" || rc=$?
  kill -INT $PLAYER 2>/dev/null || true
  wait $PLAYER || true
  [ -n "${DUMMY:-}" ] && kill "$DUMMY" 2>/dev/null
  echo "      player said:"
  cat "$W/play.out" "$W/play.err" | tr '\r' '\n' | sed 's/^  [0-9]*:[0-9]* \/ [0-9]*:[0-9]* *//' | grep -v '^$' | sed 's/^/        /' | head -20
  rm -rf "$W"
  exit $rc
fi
BUILD=${1:-build}
NOTES=${2:-20}
CPUS=${3:-1}
shift $(($# < 3 ? $# : 3))
[ "${1:-}" = -- ] && shift
[[ "$NOTES" =~ ^[1-9][0-9]{0,2}$ ]] || { echo "vm_thru_latency: NOTES is 1 to 999" >&2; exit 2; }
if [ "$(id -u)" != 0 ]; then exec sudo -E "$0" "$BUILD" "$NOTES" "$CPUS" -- "$@"; fi
scripts/vm-run.sh -t $((180 + NOTES)) -c "$CPUS" env VM_LOOPBACK_ON_DUMMY="${VM_LOOPBACK_ON_DUMMY:-}" bash bench/vm_thru_latency.sh --in-vm "$BUILD" "$NOTES" "$@"
