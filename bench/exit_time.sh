#!/bin/sh
# How long the player takes to end under a window manager (openbox on Xvfb): from SIGTERM to the
# end of the process, idle or with SONG playing.
# Usage: bench/exit_time.sh BUILD_DIR [SONG] [RUNS]
set -eu
build=${1:?build folder}
song=${2:-}
runs=${3:-5}
player="$build/src/app/zelbrin"
display=":$((90 + $$ % 100))"
scratch=$(mktemp -d)
trap 'kill $wm $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display openbox >/dev/null 2>&1 &
wm=$!
sleep 1
now_ms() { echo $(($(date +%s%N) / 1000000)); }
i=0
while [ "$i" -lt "$runs" ]; do
  i=$((i + 1))
  # A private runtime folder: a player running elsewhere must not take the start over.
  mkdir -p -m 700 "$scratch/run"
  HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run DISPLAY=$display QT_QPA_PLATFORM=xcb \
    dbus-run-session -- "$player" ${song:+"$song"} >/dev/null 2>&1 &
  session=$!
  sleep 1
  pid=$(pgrep -P "$session" -x zelbrin || true)
  [ -n "$pid" ] || { echo "no player process"; exit 1; }
  DISPLAY=$display xdotool search --sync --onlyvisible --pid "$pid" >/dev/null
  sleep 3  # idle, or a song playing
  start=$(now_ms)
  kill -TERM "$pid"
  while kill -0 "$pid" 2>/dev/null; do sleep 0.005; done
  echo "SIGTERM run $i: $(($(now_ms) - start)) ms"
  wait "$session" 2>/dev/null || true
done
