#!/usr/bin/env bash
# Draws who may use whom among Tapsel's libraries, from the build's own target graph:
# docs/layers.svg.   scripts/layers.sh [BUILD_DIR]   (needs graphviz's dot)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
mkdir -p "$build/graph" "$root/docs"
cmake --graphviz="$build/graph/tapsel.dot" -S "$root" -B "$build" >/dev/null
dot -Tsvg "$build/graph/tapsel.dot" -o "$root/docs/layers.svg"
echo "$root/docs/layers.svg"
