#!/usr/bin/env bash
# "Preview Your Selection" on real parts (tapsel --preview, the tray item's twin): the
# selection is copied as for a quick print, the user's clipboard is back while the preview
# window is up, the window shows the pages the quick print sends, its Print (Ctrl+P) sends
# them to the same queue, and closing it prints nothing.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_tapsel
    stop_mousepad
    kill "${CLIPBOARD_OWNER_PID:-0}" 2>/dev/null || true
}
trap cleanup EXIT

preview_window() { find_window --name '^Print Preview: [0-9]+ pages?$'; }
# The preview window and the pages its title shows, "WINDOW PAGES", once a window found is still
# there to be asked: one may go away while the preview comes up.
preview_shown() {
    local w name
    for _ in $(seq 100); do
        if w=$(preview_window) && name=$(xdotool getwindowname "$w" 2>/dev/null); then
            echo "$w $(sed -E 's/^Print Preview: ([0-9]+) pages?$/\1/' <<<"$name")"
            return 0
        fi
        sleep 0.1
    done
    return 1
}

awk 'BEGIN { for (i = 1; i <= 100; i++) printf "Preview line %03d of the harbour ledger\n", i }' >"$tmp/selection.txt"
make_user_clipboard yellow
tapsel_copy
# A Tapsel an earlier script ended may still be on its way out, holding the request socket
# that --preview looks for.
e2e_wait 200 sh -c '! pgrep -x tapsel' || e2e_log "a Tapsel of an earlier script is still running"
start_tapsel
start_mousepad "$tmp/selection.txt"
set_clipboard "${formats[@]}"
focus_mousepad
clear_pdf

"$app/tapsel" --preview
e2e_wait 300 preview_window || e2e_fail "no preview window"
state=$(preview_shown) || e2e_fail "the preview window went away"
win=${state%% *}
shown=${state#* }
screenshot "$tmp/preview.png"
check_clipboard "${formats[@]}"
no_pdf 1 || e2e_fail "the preview printed before it was asked to"
e2e_log "preview window shows $shown pages; the clipboard is back"

xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool key ctrl+p
check_printed 'Preview line 001 of the harbour ledger' 'Preview line 100 of the harbour ledger'
pages=$(pdfinfo "$TAPSEL_PDF_OUT" | awk '/^Pages:/ { print $2 }')
[ "$pages" = "$shown" ] || e2e_fail "the preview showed $shown pages, the print has $pages"
e2e_wait 50 sh -c '[ -z "$(xdotool search --name "^Print Preview" 2>/dev/null)" ]' \
    || e2e_fail "the preview window stayed after Print"
e2e_log "Print in the preview sent the same $pages pages"

# Closed: nothing printed.
select_new_text 'A preview closed without printing'
clear_pdf
"$app/tapsel" --preview
e2e_wait 300 preview_window || e2e_fail "no second preview window"
win=$(preview_window)
xdotool windowactivate --sync "$win" 2>/dev/null || true
xdotool key Escape
e2e_wait 50 sh -c '[ -z "$(xdotool search --name "^Print Preview" 2>/dev/null)" ]' \
    || e2e_fail "the preview window did not close"
no_pdf 3 || e2e_fail "a closed preview printed"
check_clipboard "${formats[@]}"
e2e_log "closing the preview printed nothing"
