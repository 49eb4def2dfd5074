#!/usr/bin/env bash
# Captures what a program puts on the clipboard after Select All + Copy of styled-page.html:
#   tests/data/capture.sh chromium|firefox OUT_PREFIX
# writes OUT_PREFIX.txt (text/plain), OUT_PREFIX.html (text/html) and OUT_PREFIX.version.
# Runs on the display in $DISPLAY (a private Xvfb with a window manager); the browser gets a
# fresh profile and no network.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
out=$2
page="file://$here/styled-page.html"
profile=$(mktemp -d /tmp/tapsel-capture.XXXXXX)
case "$program" in
chromium)
    chromium --no-first-run --disable-background-networking --disable-component-update \
        --disable-sync --no-sandbox --no-default-browser-check --password-store=basic \
        --user-data-dir="$profile" --window-size=1000,800 "$page" >"$profile/log" 2>&1 &
    name='Harbour news - Chromium'
    chromium --version >"$out.version" 2>/dev/null
    ;;
firefox)
    printf 'user_pref("browser.shell.checkDefaultBrowser", false);\nuser_pref("datareporting.policy.dataSubmissionEnabled", false);\nuser_pref("browser.aboutwelcome.enabled", false);\nuser_pref("datareporting.policy.firstRunURL", "");\nuser_pref("browser.startup.homepage_override.mstone", "ignore");\nuser_pref("network.proxy.type", 1);\nuser_pref("network.proxy.http", "127.0.0.1");\nuser_pref("network.proxy.http_port", 9);\n' >"$profile/user.js"
    firefox-esr --no-remote -profile "$profile" --new-window "$page" >"$profile/log" 2>&1 &
    name='Harbour news'
    firefox-esr --version >"$out.version" 2>/dev/null
    ;;
*) echo "unknown program $program" >&2; exit 2 ;;
esac
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$profile"' EXIT
for _ in $(seq 300); do xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 && break; sleep 0.1; done
win=$(xdotool search --onlyvisible --name "$name" | head -n 1)
[ -n "$win" ] || { echo "no $program window" >&2; exit 1; }
sleep 5
xdotool windowactivate --sync "$win"
xdotool mousemove --window "$win" 400 400 click 1
sleep 0.5
xdotool key --clearmodifiers ctrl+a
sleep 0.3
xdotool key --clearmodifiers ctrl+c
sleep 1
timeout 10 xclip -o -selection clipboard -t TARGETS >"$out.targets"
timeout 10 xclip -o -selection clipboard -t text/plain >"$out.txt"
timeout 10 xclip -o -selection clipboard -t text/html >"$out.html"
