#!/usr/bin/env bash
# How late events reach a raw MIDI port through the real kernel sequencer, from aplaymidi and
# from zelbrin-cli play, side by side in one boot of the virtual machine (scripts/vm-run.sh);
# each event against its time in the song, in ms after the earliest.
#   bench/vm_timing.sh [BUILD_DIR] [RUNS] [PROCESSORS]
# One emulated processor by default: with two, the guest keeps time on the emulated HPET and its
# timers fire late far more often, for either player (see scripts/vm-test.sh).
# Keep the machine otherwise quiet while it runs.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
RUNS=${2:-3}
CPUS=${3:-1}
[[ "$RUNS" =~ ^[1-9][0-9]?$ ]] || { echo "vm_timing: RUNS is 1 to 99" >&2; exit 2; }
if [ "$(id -u)" != 0 ]; then exec sudo -E "$0" "$@"; fi
scripts/vm-run.sh -t $((120 + 70 * RUNS)) -c "$CPUS" bash tests/vm/timing.sh "$BUILD" "$RUNS"
