#!/usr/bin/env bash
# The command line on real parts, with mousepad in front:
#  - --help and --version answer without a display; a wrong option is one line and status 2.
#  - `tapsel --print` with no Tapsel running becomes Tapsel and prints mousepad's selection,
#    showing no window and leaving mousepad in front; a second `tapsel --print` hands the
#    command to the running one and exits 0 at once; --preferences opens the Preferences
#    window; --quit ends the running Tapsel and, with none running, does nothing.
#  - --autostart on writes this user's autostart entry (desktop-file-validate passes it),
#    off removes it.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

app=$tmp/app
mkdir -p "$app"
cp "$TAPSEL_BUILD/tapsel" "$app/tapsel"
tapsel=$app/tapsel
log=$tmp/tapsel.log
: >"$log"
export XDG_RUNTIME_DIR=$tmp/runtime XDG_CONFIG_HOME=$tmp/config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

TAPSEL_PID=
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    if [ -n "$TAPSEL_PID" ]; then kill "$TAPSEL_PID" 2>/dev/null || true; wait "$TAPSEL_PID" 2>/dev/null || true; fi
    stop_mousepad
}
trap cleanup EXIT

logged() { sed -n 's/^Tapsel\[[0-9]*\]: //p' "$log"; }
logged_count() { logged | grep -cxF -- "$1" || true; }
socket_up() { compgen -G "$XDG_RUNTIME_DIR/tapsel-$(id -u)-*.socket" >/dev/null; }

select_new_text() { # LINE...
    focus_mousepad
    xdotool key --clearmodifiers ctrl+a
    local line
    for line in "$@"; do xdotool type --delay 5 "$line" && xdotool key Return; done
    xdotool key --clearmodifiers ctrl+a
    sleep 0.3
}

check_printed() { # LINE...
    local text line
    text=$(pdf_text)
    for line in "$@"; do grep -qF -- "$line" <<<"$text" || e2e_fail "'$line' missing from the PDF: $text"; done
}

# --- answered without a display
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tapsel" --version) || e2e_fail "--version failed"
[[ $out =~ ^Tapsel\ [0-9]+\.[0-9]+ ]] || e2e_fail "--version said: $out"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tapsel" --help >"$tmp/help.txt" || e2e_fail "--help failed"
grep -q -- '--print ' "$tmp/help.txt" || e2e_fail "--help does not list --print"
rc=0
"$tapsel" --no-such-option 2>"$tmp/usage.err" >/dev/null || rc=$?
[ "$rc" = 2 ] || e2e_fail "a wrong option ended with $rc"
[ "$(wc -l <"$tmp/usage.err")" = 1 ] || e2e_fail "a wrong option said: $(cat "$tmp/usage.err")"
rc=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$tapsel" --print 2>"$tmp/nodisplay.err" || rc=$?
[ "$rc" = 1 ] && [ "$(wc -l <"$tmp/nodisplay.err")" = 1 ] || e2e_fail "--print without display or Tapsel: $rc, $(cat "$tmp/nodisplay.err")"
e2e_log "help, version, usage errors: answered without a display"

# --- --print with none running: this process becomes Tapsel and prints
printf 'Command line memo\nSecond line\nLast line: 7\n' >"$tmp/selection.txt"
start_mousepad "$tmp/selection.txt"
clear_pdf
"$tapsel" --print >>"$tmp/tapsel.out" 2>>"$log" &
TAPSEL_PID=$!
check_printed 'Command line memo' 'Last line: 7'
kill -0 "$TAPSEL_PID" || e2e_fail "the first --print did not stay as Tapsel"
[ "$(logged_count 'HandleAppleEvent: aevt prnt')" = 1 ] || e2e_fail "the print did not come as its event: $(logged)"
[ "$(xdotool getactivewindow)" = "$MOUSEPAD_WINDOW" ] || e2e_fail "mousepad is no longer in front"
e2e_log "--print with none running: became Tapsel and printed"

# --- --print with Tapsel running: the running one prints, this one leaves at once
select_new_text 'Second print through the socket' 'its last line'
clear_pdf
t0=$(date +%s%N)
timeout 20 "$tapsel" --print 2>"$tmp/second.err" || e2e_fail "a second --print exited with $?: $(cat "$tmp/second.err")"
t1=$(date +%s%N)
check_printed 'Second print through the socket' 'its last line'
[ "$(logged_count 'HandleAppleEvent: aevt prnt')" = 2 ] || e2e_fail "the running Tapsel did not take the print"
[ "$(xdotool getactivewindow)" = "$MOUSEPAD_WINDOW" ] || e2e_fail "mousepad is no longer in front"
e2e_log "--print to the running Tapsel: printed; the client took $(((t1 - t0) / 1000000)) ms"

# --- --preferences opens the window; --quit ends Tapsel
"$tapsel" --preferences || e2e_fail "--preferences exited with $?"
e2e_wait 50 xdotool search --onlyvisible --name '^Tapsel Preferences$' || e2e_fail "no Preferences window"
"$tapsel" --quit || e2e_fail "--quit exited with $?"
rc=0
timeout 20 tail --pid="$TAPSEL_PID" -f /dev/null || e2e_fail "Tapsel did not quit"
wait "$TAPSEL_PID" || rc=$?
TAPSEL_PID=
[ "$rc" = 0 ] || e2e_fail "Tapsel ended with $rc after --quit"
[ "$(logged_count 'App.Close')" = 1 ] || e2e_fail "no App.Close after --quit"
"$tapsel" --quit || e2e_fail "--quit with none running exited with $?"
e2e_log "--preferences, --quit: done"

# --- autostart, for this user only
entry=$XDG_CONFIG_HOME/autostart/com.orlenby.Tapsel.desktop
"$tapsel" --autostart on || e2e_fail "--autostart on exited with $?"
[ -f "$entry" ] || e2e_fail "no autostart entry at $entry"
grep -qx "Exec=$tapsel" "$entry" || e2e_fail "the entry does not start this program: $(cat "$entry")"
grep -q '^X-GNOME-Autostart-Delay=' "$entry" || e2e_fail "no GNOME delay key"
grep -q '^X-KDE-autostart-phase=' "$entry" || e2e_fail "no KDE phase key"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || e2e_fail "the autostart entry does not validate"
fi
"$tapsel" --autostart off || e2e_fail "--autostart off exited with $?"
[ ! -e "$entry" ] || e2e_fail "--autostart off left $entry"
"$tapsel" --autostart off || e2e_fail "a second --autostart off exited with $?"
e2e_log "--autostart on, then off: written, validated, removed"
