#!/usr/bin/env bash
# Tapsel on real parts against clipboard owners that misbehave, and its own quit key:
#  - an owner that trickles its list of targets (INCR, 4 bytes every 2.5 s): Ctrl+Alt+P does
#    not take a clipboard it could not keep whole: it sends no Copy keystroke and prints what
#    is selected in mousepad (PRIMARY) instead; what could not be saved in time is logged once,
#    and a second launch meanwhile is answered at once;
#  - an owner offering a target named "X11 connection broke" (never served) and one named with
#    control characters, and nothing selected (PRIMARY holds no text): Tapsel prints nothing
#    and says that the program holding the clipboard did not answer, the clipboard stays the
#    owner's, Tapsel keeps running, and its log quotes the names cleaned;
#  - Ctrl+Q in the Preferences window quits Tapsel.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

tapsel_copy "$tmp/runtime"
owner_bin="$TAPSEL_BUILD/tests/clipboard_owner"
log=$tmp/tapsel.log
: >"$log"

TAPSEL_PID=
OWNER_PID=
PRIMARY_PID=
cleanup() {
    local pid
    for pid in "$TAPSEL_PID" "$OWNER_PID" "$PRIMARY_PID"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
    done
    stop_mousepad
}
trap cleanup EXIT

logged() { sed -n 's/^Tapsel\[[0-9]*\]: //p' "$log"; }

start_owner() { # owner arguments...
    [ -n "$OWNER_PID" ] && { kill "$OWNER_PID" 2>/dev/null || true; wait "$OWNER_PID" 2>/dev/null || true; }
    "$owner_bin" "$@" >"$tmp/owner.out" 2>"$tmp/owner.err" &
    OWNER_PID=$!
    e2e_wait 100 grep -q '^ready' "$tmp/owner.out" || e2e_fail "the clipboard owner did not start"
}

printf 'Hostile owners memo\nfirst line\n' >"$tmp/selection.txt"
printf 'The user own clipboard text' >"$tmp/user.txt"
printf '<b>The user own</b> clipboard text' >"$tmp/user.html"
printf 'never served' >"$tmp/never.txt"
printf 'served' >"$tmp/evil.txt"

start_mousepad "$tmp/selection.txt"
"$app/tapsel" >>"$tmp/tapsel.out" 2>>"$log" &
TAPSEL_PID=$!
e2e_wait 100 socket_up || e2e_fail "tapsel did not start"

# --- targets trickled four bytes every 2.5 s
start_owner --incr-targets --chunk 4 --delay 2500 "text/plain=$tmp/user.txt" "text/html=$tmp/user.html"
select_new_text 'Printed past a trickling owner' 'Its last line: 1'
clear_pdf
xdotool key ctrl+alt+p
sleep 0.5
t0=$(date +%s%N)
timeout 10 "$app/tapsel" 2>>"$tmp/second.log" || e2e_fail "a second launch was not answered while the owner trickled"
t1=$(date +%s%N)
e2e_log "second launch answered after $(((t1 - t0) / 1000000)) ms while the owner trickled"
# Without a tray, a second launch opens Tapsel's menu once the event loop runs again; it
# must be gone before the copy keystroke a second later.
e2e_wait 100 sh -c "sed -n 's/^Tapsel\[[0-9]*\]: //p' '$log' | grep -qx 'Create Dock Tile Menu'" \
    || e2e_fail "the second launch was not delivered"
xdotool key Escape
check_printed 'Printed past a trickling owner' 'Its last line: 1'
xdotool search --onlyvisible --name '^Tapsel$' >/dev/null && e2e_fail "a message came up: $(logged)"
[ "$(logged | grep -c 'did not say in time what it offers')" = 1 ] \
    || e2e_fail "what could not be saved was not logged exactly once: $(logged)"
kill -0 "$TAPSEL_PID" || e2e_fail "tapsel is gone"
[ "$(xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -c .)" -gt 0 ] \
    || e2e_fail "the trickling owner lost the clipboard"
xclip -o -selection clipboard -t text/plain | cmp -s - "$tmp/user.txt" \
    || e2e_fail "the clipboard is no longer the trickling owner's"
e2e_log "trickling owner: the selection printed without a copy, the clipboard its own, logged once"

refused() { # the message that the clipboard's program did not answer, dismissed; nothing printed
    e2e_wait 300 xdotool search --onlyvisible --name '^Tapsel$' || e2e_fail "no message: $(logged)"
    xdotool key Return
    no_pdf 2 || e2e_fail "something was printed over a clipboard that could not be kept"
}

# --- a misleading target name, and one with control characters; nothing selected
evil=$'evil\e[2J\nTapsel: fake line\a'
start_owner --silent 'X11 connection broke' "text/plain=$tmp/user.txt" \
    "X11 connection broke=$tmp/never.txt" "$evil=$tmp/evil.txt"
select_new_text 'Printed past a misleading owner' 'Its last line: 2'
# PRIMARY taken from mousepad by a program that selected no text.
"$owner_bin" --selection PRIMARY "image/png=$tmp/never.txt" >"$tmp/primary.out" 2>&1 &
PRIMARY_PID=$!
e2e_wait 100 grep -q '^ready' "$tmp/primary.out" || e2e_fail "the PRIMARY owner did not start"
focus_mousepad
clear_pdf
xdotool key ctrl+alt+p
refused
sleep 1
kill -0 "$TAPSEL_PID" || e2e_fail "tapsel took a target's name for a lost display: $(logged)"
logged | grep -q 'The X display went away' && e2e_fail "tapsel thought the display was gone"
check_clipboard "text/plain=$tmp/user.txt"
grep -q $'\e' "$log" && e2e_fail "a control character reached the log"
grep -q '^Tapsel: fake line' "$log" && e2e_fail "another program wrote a line of its own into the log"
e2e_log "misleading owner: refused, clipboard text still the owner's, still running"

# --- Ctrl+Q in the Preferences window
"$app/tapsel" 2>>"$tmp/second.log" || e2e_fail "a second launch failed"
sleep 0.5
xdotool key Down Down Down Down Return # "View Preferences"
e2e_wait 50 xdotool search --onlyvisible --name '^Tapsel Preferences$' || e2e_fail "no Preferences window"
prefs=$(find_window --onlyvisible --name '^Tapsel Preferences$')
xdotool windowactivate --sync "$prefs" key ctrl+q
rc=0
for _ in $(seq 50); do kill -0 "$TAPSEL_PID" 2>/dev/null || break; sleep 0.1; done
kill -0 "$TAPSEL_PID" 2>/dev/null && e2e_fail "Ctrl+Q in the Preferences window did not quit"
wait "$TAPSEL_PID" || rc=$?
TAPSEL_PID=
[ "$rc" = 0 ] || e2e_fail "tapsel ended with status $rc after Ctrl+Q"
[ "$(logged | tail -n 1)" = "App.Close" ] || e2e_fail "the quit did not end with App.Close"
e2e_log "Ctrl+Q quit from the Preferences window"
