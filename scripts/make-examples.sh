#!/usr/bin/env bash
# Builds the example generator and writes the example songs into examples/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target make_examples >/dev/null
mkdir -p examples
build/tools/make_examples examples
