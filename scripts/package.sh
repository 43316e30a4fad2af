#!/usr/bin/env bash
# Builds the Debian package with CPack and prints its path.
# Usage: scripts/package.sh [BUILD_DIR]   (default build-release, a Release build without tests
# being built; an existing build folder such as the test build is reused as it is).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build-release}

scripts/setup.sh
if [ "$BUILD" = build-release ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELBRIN_BUILD_BENCH=OFF \
    -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
elif [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target zelbrin_installables >&2
rm -f "$BUILD"/zelbrin_*.deb
(cd "$BUILD" && cpack -G DEB >&2)
ls "$(cd "$BUILD" && pwd)"/zelbrin_*.deb
