#!/usr/bin/env bash
# Whether the timer tick allocates or locks while it plays to a raw MIDI port of the real kernel
# sequencer: zelbrin-cli plays a song of notes and SysEx messages (one larger than the kernel's
# pool of the client) under gdb in the virtual machine (scripts/vm-run.sh), which counts every
# call of malloc, realloc, calloc, free and pthread_mutex_lock on the thread of the tick.
#   bench/vm_timer_calls.sh [BUILD_DIR]
# Needs gdb on this machine; the song takes about 25 s on the wire.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
if [ "$(id -u)" != 0 ]; then exec sudo -E "$0" "$@"; fi
command -v gdb >/dev/null || { echo "vm_timer_calls: needs gdb" >&2; exit 2; }
[ -x "$BUILD/src/cli/zelbrin-cli" ] || { echo "vm_timer_calls: $BUILD/src/cli/zelbrin-cli is not built" >&2; exit 2; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
# 1 tick = 1 ms: a 10 ms note every 20 ms for 3 s; SysEx messages of 100 bytes at 0, 10 000 at
# 100 ms and 70 000 at 400 ms (23 pieces of 3072 bytes, of which the pool holds 18).
python3 - "$OUT/song.mid" <<'PY'
import struct, sys
def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))
events = [(0, b"\xff\x51\x03\x07\xa1\x20")]
for i in range(150):
    key = 40 + i % 40
    events += [(i * 20, bytes([0x90, key, 100])), (i * 20 + 10, bytes([0x80, key, 0]))]
for at, size in ((0, 100), (100, 10000), (400, 70000)):
    body = bytes(i % 127 for i in range(size - 1)) + b"\xf7"
    events.append((at, b"\xf0" + vlq(len(body)) + body))
events.sort(key=lambda e: e[0])
data, last = b"", 0
for at, message in events:
    data += vlq(at - last) + message
    last = at
data += b"\x00\xff\x2f\x00"
open(sys.argv[1], "wb").write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 500) + b"MTrk" +
                              struct.pack(">I", len(data)) + data)
PY
scripts/vm-run.sh -t 280 -o "$OUT" gdb -q -batch -ex "set breakpoint pending on" -ex "source bench/timer_calls.py" \
  -ex run --args "$BUILD/src/cli/zelbrin-cli" play "$OUT/song.mid" --port "Virtual Raw MIDI 1-1" 2>&1 |
  sed -n '/^timer thread/,$p'
