#!/usr/bin/env bash
# Builds Tapsel's Debian package from this tree and checks it: lintian finds no error, it
# installs with `apt-get install ./tapsel_*.deb`, and the installed program works (the
# end-to-end test of an installed copy, run against /usr/bin/tapsel). As root.
#   scripts/package.sh [OUT_DIR] [--keep]
# OUT_DIR (default build-deb/) receives the .deb; --keep leaves the package installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build-deb
keep=no
for arg in "$@"; do
    case "$arg" in
    --keep) keep=yes ;;
    -*) echo "usage: $0 [OUT_DIR] [--keep]" >&2; exit 2 ;;
    *) out=$arg ;;
    esac
done
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$root/scripts/install-deps.sh" build run demo test package
start=$(date +%s)
step() { echo; echo "##### $* (at $(($(date +%s) - start)) s)"; }

step "build the package"
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
work=$(mktemp -d /tmp/tapsel-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT
src=$work/tapsel-$version
mkdir -p "$src"
# The tree as git sees it, new files included, without build folders.
(cd "$root" && git ls-files -z --cached --others --exclude-standard | grep -zv '^build' \
    | xargs -0 cp --parents -t "$src")
command -v ccache >/dev/null && export CMAKE_CXX_COMPILER_LAUNCHER=ccache CCACHE_BASEDIR=$src CCACHE_NOHASHDIR=true
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" dpkg-buildpackage -b -us -uc >"$work/build.log" 2>&1) \
    || { tail -n 40 "$work/build.log" >&2; echo "package: the build failed" >&2; exit 1; }
deb=$(ls "$work"/tapsel_"$version"_*.deb)
cp "$deb" "$out/"
deb=$out/$(basename "$deb")
echo "built $deb"
dpkg-deb -I "$deb" | sed -n 's/^ \(Depends\|Recommends\):/  \1:/p'

step "lintian"
lintian --fail-on error --info "$work"/tapsel_"$version"_*.changes

step "apt-get install ./$(basename "$deb")"
export DEBIAN_FRONTEND=noninteractive
(cd "$out" && apt-get install -y -qq "./$(basename "$deb")" >/dev/null)
dpkg -s tapsel | grep -q '^Status: install ok installed' || { echo "package: not installed" >&2; exit 1; }
[ "$(env -u DISPLAY /usr/bin/tapsel --version)" = "Tapsel $version" ] || { echo "package: /usr/bin/tapsel --version is wrong" >&2; exit 1; }
desktop-file-validate /usr/share/applications/com.orlenby.Tapsel.desktop
appstreamcli validate --no-net /usr/share/metainfo/com.orlenby.Tapsel.metainfo.xml

step "the installed program on a virtual desk"
build=$root/build
if [ ! -x "$build/tests/clipboard_owner" ]; then
    "$root/scripts/build.sh" "$build" -DTAPSEL_TESTS=ON >/dev/null
fi
status=0
TAPSEL_INSTALLED=/usr/bin/tapsel "$root/tests/e2e/run.sh" "$build" installed || status=1

if [ "$keep" = no ]; then
    apt-get remove -y -qq tapsel >/dev/null
fi
echo
echo "package: $deb; $(($(date +%s) - start)) s"
exit $status
