#!/usr/bin/env bash
# A styled page in real browsers, printed by Tapsel as a user does it: Chromium, then Firefox
# ESR, each with a fresh profile and no network, shows tests/data/styled-page.html (a 40 px
# heading, a bold red phrase, an italic phrase, a list, a link); Ctrl+A, then Ctrl+Alt+P.
# The PDF holds every word, the heading's words are printed clearly larger than the body's
# (pdftotext -bbox), the rendered page shows red, and bold and italic fonts are used.
# A browser that is not installed is skipped with a line saying so.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

app=$tmp/app
mkdir -p "$app"
cp "$TAPSEL_BUILD/tapsel" "$app/tapsel"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$tmp/runtime}
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
page=$tmp/styled-page.html
cp "$TAPSEL_ROOT/tests/data/styled-page.html" "$page"

TAPSEL_PID=
BROWSER_PID=
stop_browser() {
    if [ -n "$BROWSER_PID" ]; then
        kill "$BROWSER_PID" 2>/dev/null || true
        for _ in $(seq 50); do kill -0 "$BROWSER_PID" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$BROWSER_PID" 2>/dev/null || true
        wait "$BROWSER_PID" 2>/dev/null || true
    fi
    BROWSER_PID=
}
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_browser
    if [ -n "$TAPSEL_PID" ]; then
        kill "$TAPSEL_PID" 2>/dev/null || true
        wait "$TAPSEL_PID" 2>/dev/null || true
    fi
}
trap cleanup EXIT

"$app/tapsel" >"$tmp/tapsel.out" 2>"$tmp/tapsel.log" &
TAPSEL_PID=$!
e2e_wait 100 compgen -G "$XDG_RUNTIME_DIR/tapsel-$(id -u)-*.socket" || e2e_fail "tapsel did not start"

start_browser() { # chromium|firefox PROFILE
    local which=$1 profile=$2
    mkdir -p "$profile"
    case "$which" in
    chromium)
        chromium --no-first-run --disable-background-networking --disable-component-update \
            --disable-sync --no-sandbox --no-default-browser-check --password-store=basic \
            --user-data-dir="$profile" --window-size=1000,800 "file://$page" \
            >"$profile.log" 2>&1 &
        ;;
    firefox)
        cat >"$profile/user.js" <<'EOF'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("app.update.auto", false);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
EOF
        firefox-esr --no-remote -profile "$profile" --new-window "file://$page" \
            >"$profile.log" 2>&1 &
        ;;
    esac
    BROWSER_PID=$!
    e2e_wait 600 xdotool search --onlyvisible --name '^Harbour news' \
        || e2e_fail "$which did not show the page: $(tail -n 5 "$profile.log")"
    sleep 4 # the page laid out, first-run tabs settled
    BROWSER_WINDOW=$(xdotool search --onlyvisible --name '^Harbour news' | head -n 1)
    xdotool windowactivate --sync "$BROWSER_WINDOW" 2>/dev/null || true
    xdotool mousemove --window "$BROWSER_WINDOW" 500 600 click 1
    sleep 0.3
    xdotool key --clearmodifiers ctrl+a
    sleep 0.5
}

# Height of the first word that is exactly WORD, from pdftotext -bbox.
word_height() {
    awk -v w="$1" '
        /<word / && $0 ~ ">" w "</word>" {
            match($0, /yMin="[0-9.]+"/); ymin = substr($0, RSTART + 6, RLENGTH - 7)
            match($0, /yMax="[0-9.]+"/); ymax = substr($0, RSTART + 6, RLENGTH - 7)
            print ymax - ymin; exit
        }' "$2"
}

check_styled_print() { # NAME
    local name=$1 text
    text=$(pdf_text 90)
    cp "$TAPSEL_PDF_OUT" "$tmp/$name.pdf"
    e2e_log "$name printed: $(tr -s ' \n' ' ' <<<"$text")"
    for words in 'Harbour news today' 'The ferry leaves at nine sharp tomorrow morning.' \
        'Passengers should bring an umbrella and tickets to the pier.' 'First item of the list' \
        'Second item with a timetable link'; do
        grep -qF -- "$words" <<<"$(tr -s ' \n' ' ' <<<"$text")" || e2e_fail "$name: '$words' missing"
    done

    pdftotext -bbox "$tmp/$name.pdf" "$tmp/$name.bbox.html"
    local heading body
    heading=$(word_height Harbour "$tmp/$name.bbox.html")
    body=$(word_height ferry "$tmp/$name.bbox.html")
    [ -n "$heading" ] && [ -n "$body" ] || e2e_fail "$name: words not found in the boxes"
    awk -v h="$heading" -v b="$body" 'BEGIN { exit !(h >= 1.8 * b) }' \
        || e2e_fail "$name: the heading ($heading) is not clearly larger than the body ($body)"
    e2e_log "$name: heading $heading high, body $body"

    pdftoppm -r 60 -f 1 -l 1 -png "$tmp/$name.pdf" "$tmp/$name-page"
    local png red
    png=$(ls "$tmp/$name-page"*.png | head -n 1)
    red=$(convert "$png" -fuzz 30% -fill black +opaque red -fill white -opaque red \
        -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "$red" -ge 20 ] || e2e_fail "$name: no red on the page ($red red pixels)"
    e2e_log "$name: $red red pixels"

    pdffonts "$tmp/$name.pdf" >"$tmp/$name.fonts"
    grep -qi 'bold' "$tmp/$name.fonts" || e2e_fail "$name: no bold font: $(cat "$tmp/$name.fonts")"
    grep -qiE 'italic|oblique' "$tmp/$name.fonts" \
        || e2e_fail "$name: no italic font: $(cat "$tmp/$name.fonts")"
}

ran=0
for browser in chromium firefox; do
    binary=$browser
    [ "$browser" = firefox ] && binary=firefox-esr
    if ! command -v "$binary" >/dev/null; then
        e2e_log "SKIPPED $browser: not installed"
        continue
    fi
    start_browser "$browser" "$tmp/profile-$browser"
    clear_pdf
    xdotool key ctrl+alt+p
    check_styled_print "$browser"
    stop_browser
    e2e_log "$browser: printed with its heading, red, bold and italic"
    ran=$((ran + 1))
done
[ "$ran" -gt 0 ] || e2e_fail "no browser installed"
