#!/usr/bin/env bash
# Sets up, builds (Release) and starts the Zelbrin window with the given file, if any.
# The command-line tool stays reachable: scripts/run.sh info|stress|ports|play ...
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBRIN_BUILD_BENCH=OFF >/dev/null
case "${1:-}" in
  info|stress|ports|play)
    cmake --build build-release -j "$(nproc)" --target zelbrin-cli >/dev/null
    exec build-release/src/cli/zelbrin-cli "$@" ;;
  *)
    cmake --build build-release -j "$(nproc)" --target zelbrin >/dev/null
    exec build-release/src/app/zelbrin "$@" ;;
esac
