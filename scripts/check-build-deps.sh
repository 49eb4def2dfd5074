#!/usr/bin/env bash
# Checks debian/control's Build-Depends against what the build really uses: configures and
# builds a scratch copy under strace, maps every file it opened outside the tree to its Debian
# package, and names each package that neither Build-Depends nor what they pull in provides.
#   scripts/check-build-deps.sh [SCRATCH_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${1:-$(mktemp -d /tmp/tapsel-build-deps.XXXXXX)}
mkdir -p "$scratch"
command -v strace >/dev/null || { echo "check-build-deps: strace is missing (apt-get install strace)" >&2; exit 2; }

# The packages Build-Depends names, and everything they depend on (as installed here).
declared=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$root/debian/control" | sed '1s/^Build-Depends://;$d' \
    | tr ',' '\n' | sed 's/(.*)//; s/\[.*\]//; s/|.*//; s/[[:space:]]//g' | grep -v '^$')
# Every build has these (Debian's build-essential).
declared+=$'\n'"build-essential"
closure=$(apt-cache depends --recurse --installed --no-recommends --no-suggests --no-conflicts \
    --no-breaks --no-replaces --no-enhances $declared 2>/dev/null \
    | sed -n 's/^ *\(Pre\)\{0,1\}Depends: <\{0,1\}\([^ >:]*\).*/\2/p; /^[a-z0-9]/p' | sed 's/:.*//' | sort -u)

strace -f -qq -e trace=openat,execve -o "$scratch/trace" \
    cmake -S "$root" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
strace -f -qq -e trace=openat,execve -o "$scratch/trace.build" \
    cmake --build "$scratch/build" --target tapsel -j"$(nproc)" >/dev/null

# Files under /usr that were really opened (not the ones merely looked for).
grep -h -v 'ENOENT\|ENOTDIR' "$scratch/trace" "$scratch/trace.build" \
    | grep -o '"/usr/[^"]*"' | tr -d '"' | sort -u >"$scratch/files"
missing=()
while read -r package; do
    grep -qx "$package" <<<"$closure" || missing+=("$package")
done < <(xargs -r realpath -e 2>/dev/null <"$scratch/files" | sort -u \
    | while read -r file; do [ -f "$file" ] && echo "$file"; done | xargs -r dpkg -S 2>/dev/null \
    | sed 's/: .*//; s/, /\n/g' | sed 's/:.*//' | sort -u)

if [ ${#missing[@]} -gt 0 ]; then
    echo "check-build-deps: used by the build but not in Build-Depends (nor pulled in by it): ${missing[*]}" >&2
    exit 1
fi
echo "check-build-deps: every package the build used is in Build-Depends or pulled in by it"
