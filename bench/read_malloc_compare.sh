#!/bin/sh
# Runs read_bench's next-load benchmarks with the default allocator and with glibc's mmap
# threshold raised to its largest value (freed blocks then stay in the heap), alternating, and
# prints each pair with its ratio. The reader keeps its own memory, so the two should be close.
# With repetitions above 1, each figure is the median of that many runs of the benchmark, which
# keeps a moment of load on a shared machine out of it.
#   read_malloc_compare.sh [build dir] [rounds] [repetitions]
set -eu
build=${1:-build}
rounds=${2:-3}
repetitions=${3:-1}
bench="$build/bench/read_bench"
raised="glibc.malloc.mmap_threshold=33554432"
run() {
  "$@" --benchmark_filter='^BM_Read/' --benchmark_format=csv --benchmark_repetitions="$repetitions" \
    --benchmark_report_aggregates_only="$([ "$repetitions" -gt 1 ] && echo true || echo false)" 2>/dev/null |
    awk -F, -v reps="$repetitions" '/^"BM_Read/ {
      gsub(/"/, "", $1)
      if (reps > 1 && $1 !~ /_median$/) next
      sub(/_median$/, "", $1)
      printf "%s %s %s\n", $1, $3, $4 }'
}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
i=1
while [ "$i" -le "$rounds" ]; do
  run "$bench" > /tmp/read_default.$$
  run env GLIBC_TUNABLES="$raised" "$bench" > /tmp/read_raised.$$
  echo "round $i (real ms, cpu ms): default | raised mmap threshold | ratio real, cpu"
  paste -d' ' /tmp/read_default.$$ /tmp/read_raised.$$ |
    awk '{ printf "  %-12s %7.2f %7.2f | %7.2f %7.2f | %.2f %.2f\n", $1, $2, $3, $5, $6, $2 / $5, $3 / $6 }'
  awk '{ t[NR] = $2; c[NR] = $3 } END { printf "  10x/1x default: real %.1f cpu %.1f\n", t[2] / t[1], c[2] / c[1] }' \
    /tmp/read_default.$$
  i=$((i + 1))
done
rm -f /tmp/read_default.$$ /tmp/read_raised.$$
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
