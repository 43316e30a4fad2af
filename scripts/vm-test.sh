#!/usr/bin/env bash
# The tests that need a real kernel sequencer and sound card: boots the virtual machine and runs
# tests/vm/suite.sh in it against an existing build (default build), then tests/vm/timing.sh in a
# second boot. Fails when the machine cannot be set up or boot: a missing rig must not pass for a
# working one.
#   scripts/vm-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
if [ "$(id -u)" != 0 ]; then exec sudo -E "$0" "$@"; fi
for program in "$BUILD/tests/vm_tests" "$BUILD/tests/vm_midi_tool" "$BUILD/src/cli/zelbrin-cli"; do
  [ -x "$program" ] || { echo "vm-test: $program is not built" >&2; exit 1; }
done
start=$(date +%s)
rc=0
scripts/vm-run.sh -t 360 bash tests/vm/suite.sh "$BUILD" || rc=$?
# The timing comparison boots a machine with one processor. With two, the guest keeps time on the
# emulated HPET and the emulator wakes its timers milliseconds late far more often, for either
# player: a p95 of 2-5 ms where one processor gives 0.7 ms, which drowns what is compared.
if [ "$rc" = 0 ]; then
  scripts/vm-run.sh -t 180 -c 1 bash tests/vm/timing.sh "$BUILD" || rc=$?
fi
echo "vm-test: $(($(date +%s) - start)) s"
case $rc in
  0) ;;
  124) echo "vm-test: FAILED: the virtual machine ran out of time" >&2 ;;
  125) echo "vm-test: FAILED: the virtual machine could not be set up or did not boot" >&2 ;;
  *) echo "vm-test: FAILED: checks failed in the virtual machine" >&2 ;;
esac
exit "$rc"
