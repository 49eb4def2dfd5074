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

browser_test styled-page.html
page=$PAGE
TAPSEL_PID=

start_tapsel

browsers=$(installed_browsers)
[ -n "$browsers" ] || e2e_fail "no browser installed"
for browser in $browsers; do
    start_browser "$browser" "$tmp/profile-$browser" "$page" 'Harbour news'
    clear_pdf
    xdotool key ctrl+alt+p
    check_styled_print "$browser" Harbour ferry 'Harbour news today' \
        'The ferry leaves at nine sharp tomorrow morning.' \
        'Passengers should bring an umbrella and tickets to the pier.' 'First item of the list' \
        'Second item with a timetable link'
    stop_browser
    e2e_log "$browser: printed with its heading, red, bold and italic"
done
