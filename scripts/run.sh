#!/usr/bin/env bash
# Sets up, builds (Release) and starts Zelbrin with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBRIN_BUILD_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target zelbrin-cli >/dev/null
# Until the main window exists, a file argument is played on the command line; a missing file
# gets play's own message rather than "unknown command".
case "${1:-}" in
  ""|info|stress|ports|play|-h|--help) exec build-release/src/cli/zelbrin-cli "$@" ;;
  *) exec build-release/src/cli/zelbrin-cli play "$@" ;;
esac
