#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) on Tapsel's own sources, with the compile commands of a build
# configured for it.   scripts/tidy.sh [BUILD_DIR]   (default build-tidy/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-tidy}
cmake -S "$root" -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTAPSEL_TESTS=OFF \
    -DTAPSEL_BENCH=OFF >/dev/null
# The moc output the sources include is made by the build.
cmake --build "$build" --target tapsel_shell_autogen tapsel_linux_autogen -j"$(nproc)" >/dev/null
cd "$root"
git ls-files 'src/*.cpp' | xargs -P"$(nproc)" -n4 clang-tidy -p "$build" --quiet
