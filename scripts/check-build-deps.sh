#!/usr/bin/env bash
# Checks that debian/control's Build-Depends are all a build needs: makes a clean Debian root
# (debootstrap, the buildd variant: essential packages and build-essential only), installs
# Build-Depends there and nothing else, and configures and builds the tree inside it as
# debian/rules does. Not part of scripts/test.sh: it fetches a few hundred megabytes.
#   scripts/check-build-deps.sh [SCRATCH_DIR]     as root
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=${1:-/var/tmp/tapsel-build-deps}
[ "$(id -u)" = 0 ] || { echo "check-build-deps: run as root (debootstrap, chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || apt-get install -y -q debootstrap >/dev/null

chroot=$scratch/root
suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
mirror=$(cat /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null \
    | sed -n 's/^URIs: *//p; s/^deb \(http[^ ]*\) .*/\1/p' | grep -v security | head -n 1 || true)
if [ ! -x "$chroot/usr/bin/apt-get" ]; then
    rm -rf "$chroot"
    mkdir -p "$chroot"
    debootstrap --variant=buildd "$suite" "$chroot" "${mirror:-http://deb.debian.org/debian}" \
        >"$scratch/debootstrap.log" 2>&1 || { tail -n 20 "$scratch/debootstrap.log" >&2; exit 1; }
fi

# Build-Depends as written, one package a line (alternatives: the first).
deps=$(sed -n '/^Build-Depends:/,/^[A-Z]/p' "$root/debian/control" | sed '1s/^Build-Depends://;$d' \
    | tr ',' '\n' | sed 's/|.*//; s/(.*)//; s/\[.*\]//; s/[[:space:]]//g' | grep -v '^$')
mounted=()
cleanup() {
    local m
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
}
trap cleanup EXIT
for fs in proc dev; do
    mount --bind "/$fs" "$chroot/$fs"
    mounted=("$chroot/$fs" "${mounted[@]}")
done
echo "check-build-deps: installing Build-Depends in a clean $suite root"
chroot "$chroot" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    $deps >"$scratch/install.log" 2>&1 || { tail -n 20 "$scratch/install.log" >&2; exit 1; }

rm -rf "$chroot/src"
mkdir -p "$chroot/src"
git -C "$root" ls-files -z | (cd "$root" && xargs -0 tar cf -) | tar xf - -C "$chroot/src"
echo "check-build-deps: configuring and building there"
if chroot "$chroot" sh -c 'cd /src && cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTAPSEL_TESTS=OFF -DTAPSEL_BENCH=OFF && cmake --build build -j"$(nproc)"' \
        >"$scratch/build.log" 2>&1; then
    echo "check-build-deps: Build-Depends are enough"
else
    grep -E 'Could NOT find|not found|No package|fatal error|Error' "$scratch/build.log" | head -n 20 >&2
    echo "check-build-deps: the build failed with Build-Depends alone ($scratch/build.log)" >&2
    exit 1
fi
