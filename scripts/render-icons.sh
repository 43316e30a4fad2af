#!/usr/bin/env bash
# Renders the program icon (resources/icons/zelbrin.svg) into the hicolor PNG sizes that are
# checked in beside it. Run after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/../resources/icons"
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" zelbrin.svg -o "hicolor/${size}x${size}/apps/zelbrin.png"
done
