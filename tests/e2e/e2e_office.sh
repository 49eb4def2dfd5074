#!/usr/bin/env bash
# A styled document in LibreOffice Writer, printed by Tapsel as a user does it: Writer, with a
# fresh user profile (no first-start dialog), shows tests/data/office-document.fodt (a 24 pt
# Heading 1, a bold red phrase, an italic phrase, lists, a link, an 18 pt phrase, a table, a
# paragraph style of its own); Ctrl+A, then Ctrl+Alt+P. Writer offers its text as
# text/plain;charset=utf-8 and its styles as text/html with a style sheet. The PDF holds every
# word, table cells included, the heading is printed clearly larger than the body (pdftotext
# -bbox), the rendered page shows red, bold and italic fonts are used, and the body is in the
# document's own family (named only by the RTF Writer offers too). Skipped with a line saying
# so when Writer is not installed.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

if ! command -v soffice >/dev/null; then
    e2e_log "SKIPPED: LibreOffice Writer is not installed"
    exit 0
fi

tapsel_copy
document=$tmp/office-document.fodt
cp "$TAPSEL_ROOT/tests/data/office-document.fodt" "$document"

TAPSEL_PID=
WRITER_PID=
stop_writer() {
    [ -n "$WRITER_PID" ] || return 0
    # soffice is a launcher; the office itself is its child.
    local pids pid
    mapfile -t pids < <(pgrep -P "$WRITER_PID" || true)
    pids+=("$WRITER_PID")
    kill "${pids[@]}" 2>/dev/null || true
    for pid in "${pids[@]}"; do stop_pid "$pid" 50; done
    wait "$WRITER_PID" 2>/dev/null || true
    WRITER_PID=
}
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_writer
    stop_tapsel
}
trap cleanup EXIT

start_tapsel

soffice -env:UserInstallation="file://$tmp/office-profile" --norestore --nologo \
    --writer "$document" >"$tmp/writer.log" 2>&1 &
WRITER_PID=$!
title='office-document.fodt - LibreOffice Writer'
e2e_wait 900 xdotool search --onlyvisible --name "$title" \
    || e2e_fail "Writer did not show the document: $(tail -n 5 "$tmp/writer.log")"
sleep 3 # the document laid out
window=$(find_window --onlyvisible --name "$title")
xdotool windowactivate --sync "$window" 2>/dev/null || true
e2e_wait 50 sh -c "[ \"\$(xdotool getactivewindow)\" = \"$window\" ]" \
    || e2e_fail "Writer did not come to the front"
# The cursor is at the start of the text: Select All takes the whole document.
xdotool key --clearmodifiers ctrl+a
sleep 0.5

clear_pdf
xdotool key ctrl+alt+p
check_styled_print writer Harbour ferry 'Harbour news today' \
    'The ferry leaves at nine sharp tomorrow morning.' \
    'Passengers should bring an umbrella and tickets to the pier.' 'First item of the list' \
    'Second item with a timetable link' 'Please queue at gate two for the large notice board.' \
    'Departure' 'nine sharp' 'Arrival' 'half past ten' 'Mind the gap when boarding.' \
    'Buy a ticket at the kiosk' 'Look for the bright sign and the faint words below it.' \
    'The end of the news.'
# Writer's HTML leaves the document's own family out; its RTF names it.
if fc-list | grep -q 'Liberation Serif'; then
    grep -q 'LiberationSerif' "$tmp/writer.fonts" \
        || e2e_fail "the body is not in the document's Liberation Serif: $(cat "$tmp/writer.fonts")"
fi
e2e_log "Writer: printed with its heading, red, bold, italic and its own family"
