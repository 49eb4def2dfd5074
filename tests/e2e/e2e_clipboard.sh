#!/usr/bin/env bash
# The user's clipboard comes back in every outcome, on the real program (a copy of the build in
# a folder of its own), with a clipboard owner offering text/plain, text/html, image/png and a
# private type:
#  - Ctrl+Alt+P with Tapsel's Preferences window in front is refused ("Please click once on
#    the window...") and every format is back byte for byte, while the message shows and after;
#    the next print gives back the clipboard of that moment alone.
#  - Ctrl+Alt+P on a 300 KB selection, then Ctrl+Alt+P again and again while it is composed
#    and printed: one print, the requests in between logged as ignored, every format back.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

tapsel_copy
log=$tmp/tapsel.log
: >"$log"

TAPSEL_PID=
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    [ -n "${CLIPBOARD_OWNER_PID:-}" ] && kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
    stop_tapsel
    stop_mousepad
}
trap cleanup EXIT

logged() { sed -n 's/^Tapsel\[[0-9]*\]: //p' "$log"; }
logged_count() { logged | grep -cxF -- "$1" || true; }
formats_back() { # how many of the user's formats are on the clipboard byte for byte
    local pair n=0
    for pair in "${formats[@]}"; do
        xclip -o -selection clipboard -t "${pair%%=*}" 2>/dev/null | cmp -s "${pair#*=}" - && n=$((n + 1))
    done
    echo "$n"
}
# Print jobs the private CUPS took so far (it keeps no job history).
jobs_done() { grep -c 'Create-Job successful' "$(dirname "$(dirname "$TAPSEL_PDF_OUT")")/log/access_log" || true; }

printf 'The user own clipboard\nwith two lines' >"$tmp/user.txt"
printf '<p>The <b>user</b> own clipboard</p>' >"$tmp/user.html"
convert -size 8x8 xc:blue "png:$tmp/user.png"
head -c 300 /dev/urandom >"$tmp/user.bin"
formats=("text/plain=$tmp/user.txt" "text/html=$tmp/user.html" "image/png=$tmp/user.png"
         "application/x-tapsel-private=$tmp/user.bin")

# 300 KB of text, about 100 pages.
for i in $(seq 1 4000); do
    printf 'Line %05d of the long report, printed while the hot key is pressed again.\n' "$i"
done >"$tmp/long.txt"
start_mousepad "$tmp/long.txt"

"$app/tapsel" >>"$tmp/tapsel.out" 2>>"$log" &
TAPSEL_PID=$!
e2e_wait 100 socket_up || e2e_fail "tapsel did not start"
sleep 1

# --- refused with the Preferences window in front
# Without a tray host a second launch opens Tapsel's menu at the pointer: "View Preferences".
menus=$(logged_count "Create Dock Tile Menu")
"$app/tapsel" 2>>"$tmp/second.log" || e2e_fail "a second tapsel exited with $?"
e2e_wait 50 sh -c "[ \$(sed -n 's/^Tapsel\[[0-9]*\]: //p' '$log' | grep -cx 'Create Dock Tile Menu') -gt $menus ]" \
    || e2e_fail "the second launch did not open the menu"
sleep 0.5
xdotool key Down Down Down Down Return
e2e_wait 50 xdotool search --onlyvisible --name '^Tapsel Preferences$' || e2e_fail "no Preferences window"
prefs=$(find_window --onlyvisible --name '^Tapsel Preferences$')
xdotool windowactivate --sync "$prefs" 2>/dev/null || true
set_clipboard "${formats[@]}"
xdotool key ctrl+alt+p
e2e_wait 100 xdotool search --onlyvisible --name '^Tapsel$' || e2e_fail "no refusal message"
sleep 0.5
screenshot "$tmp/refusal.png"
e2e_log "refused: $(formats_back) of ${#formats[@]} formats back while the message shows"
check_clipboard "${formats[@]}"
kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
wait "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
CLIPBOARD_OWNER_PID=
check_clipboard "${formats[@]}" # Tapsel's own now, not the owner's
xdotool key Return
e2e_wait 50 sh -c "! xdotool search --onlyvisible --name '^Tapsel\$'" || e2e_fail "the message stayed"
xdotool windowactivate --sync "$prefs" key alt+F4 2>/dev/null || true
e2e_wait 50 sh -c "! xdotool search --onlyvisible --name '^Tapsel Preferences\$'" || e2e_fail "Preferences stayed"
check_clipboard "${formats[@]}"
e2e_log "refused in front of Preferences: all four formats back"

# --- Ctrl+Alt+P again and again during a 300 KB print
set_clipboard "${formats[@]}"
focus_mousepad
xdotool key --clearmodifiers ctrl+a
sleep 0.3
clear_pdf
before=$(jobs_done)
ignored=$(logged_count "Print in progress: request ignored")
printing() { [ -s "$TAPSEL_PDF_OUT" ] || [ -n "$(lpstat -o 2>/dev/null)" ] || [ "$(jobs_done)" != "$before" ]; }
# Mousepad owns the clipboard: the copy keystroke has been acted on.
copied() { xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx GTK_TEXT_BUFFER_CONTENTS; }
xdotool key ctrl+alt+p
presses=1
# Once the copy is on the clipboard (pressing earlier would only get in the way of the copy
# keystroke), again and again until the print reaches the queue: through the read, the
# composing and the page loop.
e2e_wait 100 copied || e2e_fail "the selection was not copied"
for _ in $(seq 1 600); do
    sleep 0.1
    printing && break
    xdotool key ctrl+alt+p
    presses=$((presses + 1))
done
text=$(pdf_text 120)
grep -q 'Line 00001 of the long report' <<<"$text" || e2e_fail "first line missing"
grep -q 'Line 04000 of the long report' <<<"$text" || e2e_fail "last line missing"
ignored=$(($(logged_count "Print in progress: request ignored") - ignored))
later=$((presses - 1 - ignored))
e2e_log "pressed Ctrl+Alt+P $presses times: $ignored of the later presses ignored, $later accepted"
[ "$ignored" -ge 1 ] || e2e_fail "no press came while the print was under way"
# Only the last press can miss the print (it may come just after its end): that one is a
# request of its own, which prints the selection again or finds it the same material.
[ "$later" -le 1 ] || e2e_fail "$later presses during the print were taken as new requests"
expected=1
if [ "$later" = 1 ]; then
    again() { [ "$(jobs_done)" -gt "$((before + 1))" ] || xdotool search --onlyvisible --name '^Tapsel$'; }
    e2e_wait 600 again || e2e_fail "the later request came to nothing"
    if message=$(find_window --onlyvisible --name '^Tapsel$') && [ -n "$message" ]; then
        xdotool windowactivate --sync "$message" key Return 2>/dev/null || true
    else
        expected=2
    fi
fi
sleep 3 # a further print, if any, would be queued by now
[ "$(($(jobs_done) - before))" = "$expected" ] || e2e_fail "$(($(jobs_done) - before)) prints instead of $expected"
[ -z "$(lpstat -o 2>/dev/null)" ] || e2e_fail "a further print is queued"
kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
wait "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
CLIPBOARD_OWNER_PID=
e2e_log "after the print: $(formats_back) of ${#formats[@]} formats back"
check_clipboard "${formats[@]}"
e2e_log "repeated hot key during a 300 KB print: one print, all four formats back"
