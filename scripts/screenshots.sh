#!/usr/bin/env bash
# Pictures of the windows as a user sees them, reached with the keyboard alone: the main window
# playing and paused, the playlist, the event list and the text lists, under openbox on Xvfb.
#   scripts/screenshots.sh PROGRAM OUT-FOLDER [light|dark] [SCALE]
# PROGRAM is a built zelbrin; SCALE (default 1) goes to QT_SCALE_FACTOR, the screen grows with it.
set -euo pipefail
program=$(realpath "$1")
out=$(mkdir -p "$2" && realpath "$2")
scheme=${3:-light}
scale=${4:-1}
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in xvfb-run openbox xdotool import; do
  command -v "$tool" >/dev/null || { echo "screenshots: $tool is missing" >&2; exit 1; }
done

# A scratch home: no sound card (a null ALSA device), a private runtime folder, and a copy of the
# program, whose settings file lies beside it, with a playlist of the examples.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/run"
echo 'pcm.!default { type null }' >"$scratch/.asoundrc"
cp "$program" "$scratch/zelbrin"
printf '[Playlist]\r\nFILES=2\r\nPATH 1=%s\r\nPATH 2=%s\r\n' \
  "$root/examples/alle-meine-entchen.kar" "$root/examples/entchen-format0.mid" >"$scratch/Zelbrin.ini"

width=$(awk "BEGIN { print int(1600 * $scale) }")
height=$(awk "BEGIN { print int(1000 * $scale) }")
export HOME=$scratch XDG_RUNTIME_DIR=$scratch/run XDG_CONFIG_HOME=$scratch/.config
export ZELBRIN_COLOR_SCHEME=$scheme QT_SCALE_FACTOR=$scale OUT=$out SONG=$root/examples/alle-meine-entchen.kar
xvfb-run -a -s "-screen 0 ${width}x${height}x24" bash -c '
  shot() { sleep 1.2; import -window root "$OUT/$1.png"; }
  openbox >/dev/null 2>&1 &
  sleep 1
  "$HOME/zelbrin" "$SONG" >"$OUT/zelbrin.log" 2>&1 &
  pid=$!
  sleep 4
  shot main-playing
  # Tab to the stop button, which pauses: the information page shows.
  xdotool key Tab Tab space
  shot main-paused
  # Alt alone enters the menu bar; "Playliste" is the fourth entry.
  xdotool key alt; sleep 0.3; xdotool key Right Right Right Return
  shot playlist
  xdotool key alt+F4; sleep 0.8
  xdotool key alt; sleep 0.3; xdotool key Right; sleep 0.2; xdotool key Down; sleep 0.3; xdotool key Down Return
  shot event-list
  xdotool key alt+F4; sleep 0.8
  xdotool key alt; sleep 0.3; xdotool key Right; sleep 0.2; xdotool key Down; sleep 0.3; xdotool key Return
  shot text-lists
  kill $pid
  wait $pid || true
'
echo "screenshots: $out"
