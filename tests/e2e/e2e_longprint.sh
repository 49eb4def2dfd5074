#!/usr/bin/env bash
# Long selections on real parts, where the next stretch of text is laid out on a second core
# while the pages before it are drawn:
#  - a 400 KB selection in mousepad prints whole: every line once, in order, on the pages a
#    selection of that length takes;
#  - SIGTERM while a 5 MB selection is printing ends Tapsel with status 0, no abort, and the
#    user's clipboard back.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

tapsel_copy
trap 'stop_tapsel; stop_mousepad; kill ${CLIPBOARD_OWNER_PID:-0} 2>/dev/null || true' EXIT

# Lines of many lengths, so that paragraphs wrap onto one to four lines.
long_text() { # LINES FILE
    awk -v n="$1" 'BEGIN {
        for (i = 1; i <= n; i++) {
            line = sprintf("Line %05d of the harbour ledger:", i)
            for (w = 0; w < (i * 7) % 41; w++) line = line " tide"
            print line
        }
    }' >"$2"
}
copied() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx GTK_TEXT_BUFFER_CONTENTS; }
# Ctrl+Alt+P on all of FILE in mousepad, the user's clipboard on the clipboard.
print_all_of() { # FILE
    start_mousepad "$1"
    set_clipboard "${formats[@]}"
    focus_mousepad
    xdotool key --clearmodifiers ctrl+a
    sleep 0.3
    clear_pdf
    xdotool key ctrl+alt+p
}
make_user_clipboard orange

# --- 400 KB: every line once, in order
long_text 3000 "$tmp/ledger.txt"
start_tapsel
print_all_of "$tmp/ledger.txt"
pdf_text 240 >"$tmp/ledger.printed"
grep -o 'Line [0-9]\{5\}' "$tmp/ledger.printed" >"$tmp/ledger.lines"
seq -f "Line %05g" 1 3000 | cmp -s - "$tmp/ledger.lines" \
    || e2e_fail "not every line once and in order: $(wc -l <"$tmp/ledger.lines") lines printed"
pages=$(pdfinfo "$TAPSEL_PDF_OUT" | awk '/^Pages:/ { print $2 }')
[ "$pages" -gt 100 ] || e2e_fail "400 KB took only $pages pages"
check_clipboard "${formats[@]}"
e2e_log "400 KB: 3000 lines in order on $pages pages, clipboard back"
kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
CLIPBOARD_OWNER_PID=
stop_mousepad

# --- SIGTERM during a 5 MB print
long_text 40000 "$tmp/long.txt"
print_all_of "$tmp/long.txt"
e2e_wait 200 copied || e2e_fail "the selection was not copied"
# The clipboard goes back once the copy is read; the pages are composed and drawn after, for
# several seconds.
e2e_wait 200 sh -c "xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx image/png" \
    || e2e_fail "the user's clipboard did not come back"
sleep 2
[ -s "$TAPSEL_PDF_OUT" ] && e2e_log "note: the print ended before SIGTERM"
kill -TERM "$TAPSEL_PID"
rc=0
e2e_wait 600 sh -c "! kill -0 $TAPSEL_PID 2>/dev/null" || e2e_fail "tapsel did not end after SIGTERM"
wait "$TAPSEL_PID" || rc=$?
TAPSEL_PID=
[ "$rc" = 0 ] || e2e_fail "tapsel ended with status $rc after SIGTERM during a print"
! grep -qi 'abort\|destroyed while thread\|segmentation' "$tmp/tapsel.log" \
    || e2e_fail "an abort in the log: $(tail -n 5 "$tmp/tapsel.log")"
check_clipboard "${formats[@]}"
# A job that went to the queue is whole.
if ! no_pdf 3; then
    text=$(pdf_text 240)
    grep -q 'Line 00001 ' <<<"$text" && grep -q 'Line 40000 ' <<<"$text" || e2e_fail "the job printed is not whole"
    e2e_log "SIGTERM during a 5 MB print: status 0, clipboard back, the job whole"
else
    e2e_log "SIGTERM during a 5 MB print: status 0, clipboard back, no job sent"
fi
