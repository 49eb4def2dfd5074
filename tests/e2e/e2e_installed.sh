#!/usr/bin/env bash
# Tapsel installed (a DESTDIR install of the build, or TAPSEL_INSTALLED, e.g. /usr/bin/tapsel
# from the package) on the virtual desk, mousepad in front:
#  - --help and --version answer without a display; a wrong option is one line and status 2.
#  - `tapsel --print` with none running becomes Tapsel and prints mousepad's selection as the
#    job "Tapsel: Mousepad", showing no window, mousepad left in front; a second `--print`
#    hands over to the running one and exits 0; --preferences opens the Preferences window;
#    --quit ends Tapsel, and with none running does nothing.
#  - "Start at Login" in Tapsel's menu, then --autostart on and off, write and remove this
#    user's autostart entry (desktop-file-validate passes it).
#  - PRINTER naming another queue prints there; LPDEST or PRINTER naming no queue prints
#    nothing, says why in one log line, and gives the clipboard back.
#  - On a German desk Qt's Page Setup and Print dialogs are German; another --print while they
#    are open is refused with status 1 and one line.
#  - An installed copy (TAPSEL_INSTALLED) writes nothing beside its executable.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

if [ -n "${TAPSEL_INSTALLED:-}" ]; then
    tapsel=$TAPSEL_INSTALLED
    beside_before=$(ls -A "$(dirname "$tapsel")" | sort)
else
    DESTDIR=$tmp/root cmake --install "$TAPSEL_BUILD" --prefix /usr >"$tmp/install.log" 2>&1 \
        || { cat "$tmp/install.log" >&2; e2e_fail "cmake --install"; }
    tapsel=$tmp/root/usr/bin/tapsel
fi
log=$tmp/tapsel.log
: >"$log"
export XDG_RUNTIME_DIR=$tmp/runtime XDG_CONFIG_HOME=$tmp/config
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset PRINTER LPDEST
other_queue=tapsel-other
other_pdf=$(dirname "$TAPSEL_PDF_OUT")/other.pdf

TAPSEL_PID=
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_tapsel
    [ -n "${CLIPBOARD_OWNER_PID:-}" ] && kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
    lpadmin -x "$other_queue" 2>/dev/null || true
    stop_mousepad
}
trap cleanup EXIT

logged() { sed -n 's/^Tapsel\[[0-9]*\]: //p' "$log"; }
logged_count() { logged | grep -cxF -- "$1" || true; }
log_grows() { # LINE COUNT_BEFORE: waits for one more LINE
    e2e_wait 100 sh -c "[ \$(sed -n 's/^Tapsel\[[0-9]*\]: //p' '$log' | grep -cxF -- '$1') -gt $2 ]"
}

# `tapsel --print` with none running: this process becomes Tapsel. Extra VAR=VALUE first.
start_printing() {
    env "$@" "$tapsel" --print >>"$tmp/tapsel.out" 2>>"$log" &
    TAPSEL_PID=$!
}

quit_tapsel() {
    "$tapsel" --quit || e2e_fail "--quit exited with $?"
    timeout 20 tail --pid="$TAPSEL_PID" -f /dev/null || e2e_fail "Tapsel did not quit"
    local rc=0
    wait "$TAPSEL_PID" || rc=$?
    TAPSEL_PID=
    [ "$rc" = 0 ] || e2e_fail "Tapsel ended with $rc after --quit"
}

nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)

# --- answered without a display
out=$("${nodisplay[@]}" "$tapsel" --version) || e2e_fail "--version failed"
[[ $out =~ ^Tapsel\ [0-9]+\.[0-9]+ ]] || e2e_fail "--version said: $out"
"${nodisplay[@]}" "$tapsel" --help >"$tmp/help.txt" || e2e_fail "--help failed"
grep -q -- '--print ' "$tmp/help.txt" || e2e_fail "--help does not list --print"
rc=0
"$tapsel" --no-such-option 2>"$tmp/usage.err" >/dev/null || rc=$?
[ "$rc" = 2 ] || e2e_fail "a wrong option ended with $rc"
[ "$(wc -l <"$tmp/usage.err")" = 1 ] || e2e_fail "a wrong option said: $(cat "$tmp/usage.err")"
rc=0
"${nodisplay[@]}" "$tapsel" --print 2>"$tmp/nodisplay.err" || rc=$?
[ "$rc" = 1 ] && [ "$(wc -l <"$tmp/nodisplay.err")" = 1 ] \
    || e2e_fail "--print without display or Tapsel: $rc, $(cat "$tmp/nodisplay.err")"
e2e_log "help, version, usage errors: answered without a display"

# --- --print with none running: this process becomes Tapsel and prints
printf 'Command line memo\nSecond line\nLast line: 7\n' >"$tmp/selection.txt"
start_mousepad "$tmp/selection.txt"
clear_pdf
start_printing
check_printed 'Command line memo' 'Last line: 7'
title=$(pdfinfo "$TAPSEL_PDF_OUT" | sed -n 's/^Title: *//p')
[ "$title" = "Tapsel: Mousepad" ] || e2e_fail "the job was called '$title'"
kill -0 "$TAPSEL_PID" || e2e_fail "the first --print did not stay as Tapsel"
[ "$(logged_count 'HandleAppleEvent: aevt prnt')" = 1 ] || e2e_fail "the print did not come as its event: $(logged)"
[ "$(xdotool getactivewindow)" = "$MOUSEPAD_WINDOW" ] || e2e_fail "mousepad is no longer in front"
e2e_log "--print with none running: became Tapsel, printed the job 'Tapsel: Mousepad'"

# --- --print with Tapsel running: the running one prints, this one leaves at once
select_new_text 'Second print through the socket' 'its last line'
clear_pdf
t0=$(date +%s%N)
timeout 20 "$tapsel" --print 2>"$tmp/second.err" || e2e_fail "a second --print exited with $?: $(cat "$tmp/second.err")"
t1=$(date +%s%N)
check_printed 'Second print through the socket' 'its last line'
[ "$(logged_count 'HandleAppleEvent: aevt prnt')" = 2 ] || e2e_fail "the running Tapsel did not take the print"
[ "$(xdotool getactivewindow)" = "$MOUSEPAD_WINDOW" ] || e2e_fail "mousepad is no longer in front"
e2e_log "--print to the running Tapsel: printed; the second process took $(((t1 - t0) / 1000000)) ms"

# --- "Start at Login" in the menu (here without a tray: a second launch opens it at the pointer)
entry=$XDG_CONFIG_HOME/autostart/com.orlenby.Tapsel.desktop
choose_start_at_login() {
    local menus
    menus=$(logged_count 'Create Dock Tile Menu')
    "$tapsel" || e2e_fail "a second launch exited with $?"
    log_grows 'Create Dock Tile Menu' "$menus" || e2e_fail "the menu did not open"
    sleep 0.5
    # Tapsel's nine items (Print Again enabled after the print), About, Preferences, then
    # Options, which opens on "Printer"; "Start at Login" follows it.
    xdotool key Down Down Down Down Down Down Down Down Down Down Down Down Right
    sleep 0.5
    xdotool key Down
    sleep 0.3
    [ -n "${1:-}" ] && screenshot "$1"
    xdotool key Return
}
choose_start_at_login "$tmp/start-at-login.png"
e2e_wait 50 test -f "$entry" || e2e_fail "Start at Login wrote no $entry"
grep -qx "Exec=$tapsel" "$entry" || e2e_fail "the entry does not start this program: $(cat "$entry")"
choose_start_at_login
e2e_wait 50 test ! -e "$entry" || e2e_fail "Start at Login chosen again left $entry"
e2e_log "Start at Login: on, then off (screenshot of the menu in $tmp/start-at-login.png)"

# --- --preferences opens the window; --quit ends Tapsel
"$tapsel" --preferences || e2e_fail "--preferences exited with $?"
e2e_wait 50 xdotool search --onlyvisible --name '^Tapsel Preferences$' || e2e_fail "no Preferences window"
quit_tapsel
[ "$(logged_count 'App.Close')" = 1 ] || e2e_fail "no App.Close after --quit"
"$tapsel" --quit || e2e_fail "--quit with none running exited with $?"
e2e_log "--preferences, --quit: done"

# --- autostart from the command line, for this user only
"$tapsel" --autostart on || e2e_fail "--autostart on exited with $?"
[ -f "$entry" ] || e2e_fail "no autostart entry at $entry"
grep -qx "Exec=$tapsel" "$entry" || e2e_fail "the entry does not start this program: $(cat "$entry")"
grep -q '^X-GNOME-Autostart-Delay=' "$entry" || e2e_fail "no GNOME delay key"
grep -q '^X-KDE-autostart-phase=' "$entry" || e2e_fail "no KDE phase key"
desktop-file-validate "$entry" || e2e_fail "the autostart entry does not validate"
"$tapsel" --autostart off || e2e_fail "--autostart off exited with $?"
[ ! -e "$entry" ] || e2e_fail "--autostart off left $entry"
e2e_log "--autostart on, then off: written, validated, removed"

# --- PRINTER names another queue (in capitals: CUPS ignores case): the job goes there
lpadmin -p "$other_queue" -E -v "file://$other_pdf" -P /usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd \
    2>/dev/null || e2e_fail "cannot add the queue $other_queue"
cupsenable "$other_queue"
rm -f "$other_pdf"
select_new_text 'For the other printer' 'named by PRINTER'
clear_pdf
start_printing PRINTER="${other_queue^^}"
e2e_wait 600 sh -c "[ -s '$other_pdf' ] && pdfinfo '$other_pdf'" || e2e_fail "nothing came out of $other_queue"
grep -qF 'For the other printer' <<<"$(pdftotext "$other_pdf" -)" || e2e_fail "the other queue printed something else"
no_pdf 1 || e2e_fail "the default queue printed too"
quit_tapsel
e2e_log "PRINTER=${other_queue^^}: printed there"

# --- LPDEST or PRINTER names no queue: nothing printed, one line, the clipboard back
printf 'The user own clipboard\n' >"$tmp/user.txt"
formats=("text/plain=$tmp/user.txt")
for variables in "PRINTER=no-such-queue" "LPDEST=gone-queue PRINTER=$other_queue"; do
    read -r -a assignments <<<"$variables"
    name=${assignments[0]%%=*}
    queue=${assignments[0]#*=}
    line="The printer \"$queue\" named by $name does not exist: nothing printed."
    select_new_text "Never printed with $variables"
    set_clipboard "${formats[@]}"
    focus_mousepad
    clear_pdf
    rm -f "$other_pdf"
    start_printing "${assignments[@]}"
    log_grows "$line" 0 || e2e_fail "no line saying why: $(logged | tail -n 5)"
    no_pdf 3 || e2e_fail "printed with $variables"
    [ ! -e "$other_pdf" ] || e2e_fail "printed on $other_queue with $variables"
    [ "$(logged_count "$line")" = 1 ] || e2e_fail "not one line but $(logged_count "$line")"
    check_clipboard "${formats[@]}"
    kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
    quit_tapsel
    e2e_log "$variables: nothing printed, one line, clipboard back"
done

# --- on a German desk, Qt's Page Setup and Print dialogs speak German
select_new_text 'Printed from a German desk'
clear_pdf
env LANG=de_DE.UTF-8 LANGUAGE=de "$tapsel" --print-page-setup >>"$tmp/tapsel.out" 2>>"$log" &
TAPSEL_PID=$!
e2e_wait 100 xdotool search --onlyvisible --name '^Seite einrichten$' || e2e_fail "no Page Setup dialog in German"
sleep 0.5
screenshot "$tmp/seite-einrichten.png"
# While a print waits in its dialogs, another is refused: status 1 and one line saying why.
rc=0
"$tapsel" --print 2>"$tmp/busy.err" || rc=$?
[ "$rc" = 1 ] && [ "$(wc -l <"$tmp/busy.err")" = 1 ] && grep -q '^tapsel: a print is under way' "$tmp/busy.err" \
    || e2e_fail "--print during a print: status $rc, '$(cat "$tmp/busy.err")'"
xdotool search --onlyvisible --name '^Seite einrichten$' >/dev/null || e2e_fail "the refused print closed the dialog"
xdotool key Return
e2e_wait 100 xdotool search --onlyvisible --name '^Drucken$' || e2e_fail "no Print dialog in German"
sleep 0.5
screenshot "$tmp/drucken.png"
xdotool key Return
check_printed 'Printed from a German desk'
quit_tapsel
e2e_log "German desk: Seite einrichten, Drucken, printed (screenshots in $tmp)"

# --- an installed copy writes nothing beside its executable
if [ -n "${TAPSEL_INSTALLED:-}" ]; then
    beside_after=$(ls -A "$(dirname "$tapsel")" | sort)
    [ "$beside_after" = "$beside_before" ] \
        || e2e_fail "written beside $tapsel: $(comm -13 <(echo "$beside_before") <(echo "$beside_after"))"
    e2e_log "nothing written beside $tapsel"
fi
