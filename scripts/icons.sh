#!/usr/bin/env bash
# Renders Tapsel's icon (data/icons/com.orlenby.Tapsel.svg) as the checked-in PNGs of the
# hicolor sizes. Run after changing the SVG; needs rsvg-convert (Debian: librsvg2-bin).
set -euo pipefail
icons=$(cd "$(dirname "$0")/../data/icons" && pwd)
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" "$icons/com.orlenby.Tapsel.svg" -o "$icons/$size/com.orlenby.Tapsel.png"
done
