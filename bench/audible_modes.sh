#!/usr/bin/env bash
# Audible timing of zelbrin-cli through the shared measurement in ../shared/audible (a sink
# that takes audio as a card does, an onset detector), with two busy loops running, in one of
# three modes:
#   plain  the songs played straight through
#   mute   track 3 muted at 15 s and unmuted 2 s later (the other tracks keep every hit)
#   pause  a pause of 1 s at 15 s; the recording is split in the silence and each half is
#          matched to its half of the ideal onsets (each with its own start offset)
# Prints one line per recording (p50/p99/max deviation, missing/extra) and the underruns the
# player counted.
#   bench/audible_modes.sh build/src/cli/zelbrin-cli [ROUNDS] [MODE]
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
AUD=${AUDIBLE:-$HERE/../../shared/audible}
[ -d "$AUD" ] || { echo "no measurement folder $AUD" >&2; exit 2; }
CLI=$(readlink -f "$1"); ROUNDS=${2:-3}; MODE=${3:-plain}
OUT=${OUT:-$(mktemp -d)}
PY=/usr/bin/python3
mkdir -p "$OUT/build" "$OUT/songs" "$OUT/rec" "$OUT/home"
gcc -O2 -Wall -DPIC -shared -fPIC -o "$OUT/build/libasound_module_pcm_pacer.so" "$AUD/pcm_pacer.c" -lasound
$PY "$AUD/gen_songs.py" "$OUT/songs" >/dev/null

case "$MODE" in
  plain) EXTRA=() ;;
  mute) EXTRA=(--mute-at 15000:3) ;;
  pause) EXTRA=(--pause-at 15000) ;;
  *) echo "MODE is plain, mute or pause" >&2; exit 2 ;;
esac

busy=()
for _ in 1 2; do (while :; do :; done) & busy+=($!); done
trap 'kill "${busy[@]}" 2>/dev/null || true' EXIT

for song in pulse4 dense16; do
  for r in $(seq 1 "$ROUNDS"); do
    rec="$OUT/rec/$song-$MODE-$r.raw"; log="$OUT/rec/$song-$MODE-$r.log"
    cat > "$OUT/home/.asoundrc" <<RC
pcm_type.pacer { lib "$OUT/build/libasound_module_pcm_pacer.so" }
pcm.!default { type file  slave.pcm { type pacer }  file "$rec"  format "raw" }
RC
    HOME="$OUT/home" timeout 120 "$CLI" play "$OUT/songs/$song.mid" "${EXTRA[@]}" >"$log" 2>&1 || true
    underruns=$(grep -o 'audio underruns: [0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
    if [ "$MODE" = pause ]; then
      pausedAt=$(grep -o 'paused at -\?[0-9]* ms' "$log" | grep -o -- '-\?[0-9]*' | head -1)
      $PY - "$rec" "$OUT/songs/$song.onsets" "$pausedAt" <<'PYEOF'
import sys
import numpy as np
rec, ideal, paused = sys.argv[1], sys.argv[2], float(sys.argv[3])
data = np.fromfile(rec, dtype="<i2")
frames = data[: len(data) // 2 * 2].reshape(-1, 2)
loud = np.abs(frames.astype(np.int32)).max(axis=1) > 3
# The pause is the longest silent stretch; cut in its middle.
idx = np.flatnonzero(loud)
gaps = np.diff(idx)
k = int(np.argmax(gaps))
cut = int((idx[k] + idx[k + 1]) // 2)
frames[:cut].tofile(rec + ".a")
frames[cut:].tofile(rec + ".b")
times = [float(l) for l in open(ideal) if l.strip()]
with open(rec + ".a.onsets", "w") as f:
    f.writelines(f"{t}\n" for t in times if t < paused)
with open(rec + ".b.onsets", "w") as f:
    f.writelines(f"{t}\n" for t in times if t >= paused)
PYEOF
      echo "$($PY "$AUD/onsets.py" analyse "$rec.a" "$rec.a.onsets" --label "$song before pause" | tail -1)"
      echo "$($PY "$AUD/onsets.py" analyse "$rec.b" "$rec.b.onsets" --label "$song after pause" | tail -1) underruns=$underruns"
    else
      echo "$($PY "$AUD/onsets.py" analyse "$rec" "$OUT/songs/$song.onsets" --label "$song $MODE" | tail -1) underruns=$underruns"
    fi
  done
done
echo "recordings in $OUT"
