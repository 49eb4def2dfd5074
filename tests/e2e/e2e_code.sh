#!/usr/bin/env bash
# A technical page with code in real browsers, printed by Tapsel as a user does it: Chromium,
# then Firefox ESR, shows tests/data/code-page.html (code inline and in a block with syntax
# colours, no font size of its own, as many documentation pages are); Ctrl+A, then
# Ctrl+Alt+P. Code words print at about 13/16 of the body's height (pdftotext -bbox), as the
# browsers show them, in a monospaced font (pdffonts).
# A browser that is not installed is skipped with a line saying so.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

browser_test code-page.html
page=$PAGE

start_tapsel

browsers=$(installed_browsers)
[ -n "$browsers" ] || e2e_fail "no browser installed"
for browser in $browsers; do
    start_browser "$browser" "$tmp/profile-$browser" "$page" 'Harbour API guide'
    clear_pdf
    xdotool key ctrl+alt+p
    text=$(pdf_text 90)
    cp "$TAPSEL_PDF_OUT" "$tmp/$browser.pdf"
    for line in 'Harbour API guide' 'import harbour' 'ferries = harbour.departures("pier4")' \
        'Every ferry carries its timetable'; do
        grep -qF -- "$line" <<<"$text" || e2e_fail "$browser: '$line' missing: $text"
    done
    pdftotext -bbox "$tmp/$browser.pdf" "$tmp/$browser.bbox.html"
    body=$(word_height timetable "$tmp/$browser.bbox.html")
    for word in departures import; do
        code=$(word_height "$word" "$tmp/$browser.bbox.html")
        [ -n "$body" ] && [ -n "$code" ] || e2e_fail "$browser: words not found in the boxes"
        awk -v c="$code" -v b="$body" 'BEGIN { exit !(c >= 0.72 * b && c <= 0.9 * b) }' \
            || e2e_fail "$browser: code word '$word' ($code) is not about 13/16 of the body ($body)"
        e2e_log "$browser: '$word' $code high, body $body"
    done
    pdffonts "$tmp/$browser.pdf" >"$tmp/$browser.fonts"
    grep -qiE 'mono|courier' "$tmp/$browser.fonts" \
        || e2e_fail "$browser: no monospaced font: $(cat "$tmp/$browser.fonts")"
    stop_browser
    e2e_log "$browser: code printed at the browser's fixed-font size, monospaced"
done
