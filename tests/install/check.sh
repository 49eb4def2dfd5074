#!/usr/bin/env bash
# The install test: a DESTDIR install of a build, checked as a desktop would read it.
#   tests/install/check.sh BUILD_DIR
#  - bin/tapsel, the menu entry, the metainfo, the SVG and PNG icons (of their sizes) and the
#    manual land under GNUInstallDirs' folders, all named by one application id;
#  - the menu entry passes desktop-file-validate, the metainfo `appstreamcli validate`, the
#    tree `appstreamcli validate-tree`; the manual renders without a warning;
#  - the installed program answers --version (the project's version) and --help without a
#    display, and a wrong option with one line and status 2.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
dest=$(mktemp -d /tmp/tapsel-install.XXXXXX)
trap 'rm -rf "$dest"' EXIT
id=com.orlenby.Tapsel

fail() { echo "install test: FAIL: $*" >&2; exit 1; }
ok() { echo "install test: $*"; }

DESTDIR=$dest cmake --install "$build" --prefix /usr >"$dest.log" 2>&1 || { cat "$dest.log" >&2; fail "cmake --install"; }
rm -f "$dest.log"
usr=$dest/usr

for f in bin/tapsel share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$id.svg share/man/man1/tapsel.1; do
    [ -f "$usr/$f" ] || fail "$f is not installed"
done
[ -x "$usr/bin/tapsel" ] || fail "bin/tapsel is not executable"
[ -x "$usr/libexec/tapsel/tapsel-keep-clipboard" ] || fail "libexec/tapsel/tapsel-keep-clipboard is not installed"
for size in 16 22 24 32 48 64 128 256; do
    png=$usr/share/icons/hicolor/${size}x$size/apps/$id.png
    [ -f "$png" ] || fail "no ${size}x$size icon"
    [ "$(identify -format '%wx%h' "$png")" = "${size}x$size" ] || fail "the ${size}x$size icon is $(identify -format '%wx%h' "$png")"
done
ok "files in place"

desktop=$usr/share/applications/$id.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=/usr/bin/tapsel' "$desktop" || fail "the menu entry does not start /usr/bin/tapsel"
grep -qx 'X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input' "$desktop" \
    || fail "the menu entry does not ask KWin to let Tapsel type"
grep -qx "Icon=$id" "$desktop" || fail "the menu entry's icon is not $id"
grep -qx 'StartupNotify=false' "$desktop" || fail "StartupNotify is not false"
grep -qx 'Categories=Utility;Qt;' "$desktop" || fail "the categories are not Utility;Qt;"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$dest" || fail "appstreamcli validate-tree"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
grep -q "<release version=\"$version\"" "$usr/share/metainfo/$id.metainfo.xml" || fail "the metainfo's release is not $version"
ok "desktop-file-validate and appstreamcli validate pass"

warnings=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$usr/share/man/man1/tapsel.1" 2>&1)
[ -z "$warnings" ] || fail "groff warns: $warnings"
page=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$usr/share/man/man1/tapsel.1" 2>&1)
for word in NAME SYNOPSIS OPTIONS --print --autostart PRINTER LPDEST 'EXIT STATUS' "Tapsel $version"; do
    grep -qF -- "$word" <<<"$page" || fail "the manual does not show $word"
done
ok "the manual renders"

nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
out=$("${nodisplay[@]}" "$usr/bin/tapsel" --version) || fail "--version ended with $?"
[ "$out" = "Tapsel $version" ] || fail "--version said '$out', not 'Tapsel $version'"
out=$("${nodisplay[@]}" "$usr/bin/tapsel" --help) || fail "--help ended with $?"
for option in --print --print-page-setup --print-dialog --preferences --quit --autostart --version; do
    grep -q -- "$option" <<<"$out" || fail "--help does not list $option"
done
rc=0
err=$("${nodisplay[@]}" "$usr/bin/tapsel" --no-such-option 2>&1 >/dev/null) || rc=$?
[ "$rc" = 2 ] && [ "$(wc -l <<<"$err")" = 1 ] || fail "a wrong option: status $rc, '$err'"
[ -z "$(find "$usr/bin" -mindepth 1 ! -name tapsel)" ] || fail "something was written beside the executable: $(ls -A "$usr/bin")"
ok "--version, --help and a wrong option answered without a display"
