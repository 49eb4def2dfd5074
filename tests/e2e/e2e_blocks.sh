#!/usr/bin/env bash
# Lists and headings of a web page, printed by Tapsel as a user does it: Chromium, then
# Firefox ESR, shows tests/data/blocks-page.html (headings between paragraphs, a numbered
# list, a bulleted list with a list inside it); Ctrl+A, then Ctrl+Alt+P. The browsers' plain
# text has no markers: the numbers and bullets are on the page all the same (pdftotext), and
# each heading has space above it, more than a line of the body takes (pdftotext -bbox).
# A browser that is not installed is skipped with a line saying so.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

browser_test blocks-page.html
page=$PAGE

# The first line (pdftotext -bbox-layout) that holds the word WORD: "yMin yMax" of that line
# and the yMax of the line before it.
line_box() { # WORD BBOX_FILE
    awk -v w="$1" '
        function at(name) {
            match($0, name "=\"[0-9.]+\""); return substr($0, RSTART + length(name) + 2, RLENGTH - length(name) - 3)
        }
        /<line / { top = at("yMin"); bottom = at("yMax") }
        /<word / && $0 ~ ">" w "</word>" { print top, bottom, above; exit }
        /<\/line>/ { above = bottom }' "$2"
}

start_tapsel

browsers=$(installed_browsers)
[ -n "$browsers" ] || e2e_fail "no browser installed"
for browser in $browsers; do
    print_browser_page "$browser" "$page" 'Harbour timetable'
    text=$PRINTED_TEXT
    printf '%s\n' "$text" >"$tmp/$browser.txt"
    for marked in '1\. +Buy a ticket at the kiosk' '2\. +Show it at the gate' \
        '3\. +Board the ferry on the upper deck' '• +A warm coat' '• +An umbrella' \
        '◦ +a small one' '• +Your ticket'; do
        grep -qE -- "$marked" <<<"$text" || e2e_fail "$browser: no '$marked' on the page: $text"
    done
    pdftotext -bbox-layout "$tmp/$browser.pdf" "$tmp/$browser.bbox.html"
    # A body line's height, top to top, in the numbered list.
    buy=$(line_box Buy "$tmp/$browser.bbox.html")
    show=$(line_box Show "$tmp/$browser.bbox.html")
    [ -n "$buy" ] && [ -n "$show" ] || e2e_fail "$browser: list lines not found"
    pitch=$(awk -v a="$buy" -v b="$show" 'BEGIN { split(a, x, " "); split(b, y, " "); print y[1] - x[1] }')
    # Lines of text touch (pdftotext's boxes are as tall as the line): a heading without
    # space above starts where the line above ends.
    for heading in Before What; do
        box=$(line_box "$heading" "$tmp/$browser.bbox.html")
        [ -n "$box" ] || e2e_fail "$browser: heading '$heading' not found"
        gap=$(awk -v b="$box" 'BEGIN { split(b, x, " "); print x[1] - x[3] }')
        awk -v g="$gap" -v p="$pitch" 'BEGIN { exit !(g >= 0.8 * p) }' \
            || e2e_fail "$browser: the heading '$heading' has no space above: $gap pt, a body line $pitch"
        e2e_log "$browser: $gap pt of space above '$heading'; a body line takes $pitch"
    done
    stop_browser
    e2e_log "$browser: list markers printed, headings with space above"
done
