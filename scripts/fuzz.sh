#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer) into
# BUILD_DIR (default build-fuzz/) and runs each for SECONDS (default 25), from its seeds in
# fuzz/corpus/<name>/; what it finds new stays in BUILD_DIR/corpus/<name>/. A crash or a
# broken invariant leaves its input in BUILD_DIR/crashes/ and fails.
#   scripts/fuzz.sh [BUILD_DIR [SECONDS [NAME...]]]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${2:-25}
shift 2 2>/dev/null || shift $#
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DTAPSEL_FUZZ=ON -DTAPSEL_SANITIZE=ON -DTAPSEL_TESTS=OFF -DTAPSEL_BENCH=OFF \
    "${launcher[@]}" >/dev/null
cmake --build "$build" --target tapsel_fuzzers -j"$(nproc)"

names=("$@")
[ ${#names[@]} -eq 0 ] && mapfile -t names <"$build/fuzzers.txt"
mkdir -p "$build/crashes"
status=0
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
for name in "${names[@]}"; do
    [ -n "$name" ] || continue
    mkdir -p "$build/corpus/$name"
    echo "fuzzing $name for ${seconds}s"
    if "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" \
        "$build/corpus/$name" "$root/fuzz/corpus/$name" >"$build/$name.log" 2>&1; then
        grep -E '^stat::number_of_executed_units|^Done' "$build/$name.log" | sed 's/^/    /'
    else
        echo "    $name FAILED; the end of its log:"
        tail -n 40 "$build/$name.log" | sed 's/^/    | /'
        status=1
    fi
done
exit $status
