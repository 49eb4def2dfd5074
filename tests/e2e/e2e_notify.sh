#!/usr/bin/env bash
# What Tapsel tells the desktop, on real parts: a recording notification service of the tests
# on the session bus, the real program, mousepad in front, the CUPS queue that writes PDF.
#  - A quick print (tapsel --print) notifies "Printed 1 page on tapsel-pdf" with its CUPS job
#    number, as app "Tapsel" with Tapsel's icon; the user's clipboard comes back.
#  - "Print Again" (tapsel --print-again) sends a second job with the same text and fonts,
#    while the clipboard holds something else, which it leaves alone.
#  - With PRINTER naming no printer, nothing prints and the notification says why.
#  - A 3 MB selection shows "Printing page N of M" in one notification replaced in place; its
#    Cancel leaves no job and no PDF, and the clipboard back, all four formats.
#  - Against dunst, a real notification daemon, the quick print's notification is taken.
#  - With no notification service on its bus, one line at start says so, and printing goes
#    on.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP
rec=$tmp/recorder.out

RECORDER_PID=
DUNST_PID=
BARE_BUS_PID=
OWN_BUS_PID=
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_tapsel
    stop_pid "$RECORDER_PID" 20
    stop_pid "$DUNST_PID" 20
    stop_pid "$BARE_BUS_PID" 20
    stop_pid "$OWN_BUS_PID" 20
    stop_mousepad
    kill "${CLIPBOARD_OWNER_PID:-0}" 2>/dev/null || true
}
trap cleanup EXIT

start_recorder() { # [--invoke PREFIX KEY]
    stop_pid "$RECORDER_PID" 20
    "$TAPSEL_BUILD/tests/notification_recorder" "$@" >"$rec" 2>"$tmp/recorder.err" &
    RECORDER_PID=$!
    e2e_wait 100 grep -qx ready "$rec" || e2e_fail "the notification recorder did not start"
}

# Tapsel with the environment given (PRINTER=...), once the service runs.
restart_tapsel() { # [NAME=VALUE...]
    stop_tapsel
    TAPSEL_PID=
    env "$@" "$app/tapsel" >"$tmp/tapsel.out" 2>>"$tmp/tapsel.log" &
    TAPSEL_PID=$!
    e2e_wait 100 socket_up || e2e_fail "tapsel did not start"
}

# Waits for a notification line matching the extended regular expression.
notified() { # REGEX
    e2e_wait 300 grep -qE -- "$1" "$rec" || e2e_fail "no notification like '$1': $(cat "$rec")"
}

# A session bus of the script's own where no program is started on demand: on the desktop's
# bus, D-Bus starts a notification daemon at the first notification any earlier test sent.
grep -v 'servicedir\|includedir\|<include' /usr/share/dbus-1/session.conf \
    | sed "s|<listen>.*</listen>|<listen>unix:dir=$tmp</listen>|" >"$tmp/bare-bus.conf"
own=$(dbus-daemon --config-file="$tmp/bare-bus.conf" --fork --print-address=1 --print-pid=3 3>"$tmp/own-bus.pid" | head -n 1)
OWN_BUS_PID=$(cat "$tmp/own-bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$own

tapsel_copy
printf 'Notice of the harbour board\nSecond line of the notice\n' >"$tmp/selection.txt"
make_user_clipboard blue
printf '<b>The user own</b> clipboard' >"$tmp/user.html"
formats+=("text/html=$tmp/user.html")

# --- a quick print, then Print Again
start_recorder
restart_tapsel
start_mousepad "$tmp/selection.txt"
set_clipboard "${formats[@]}"
focus_mousepad
clear_pdf
"$app/tapsel" --print
check_printed 'Notice of the harbour board' 'Second line of the notice'
cp "$TAPSEL_PDF_OUT" "$tmp/first.pdf"
notified '\|Printed 1 page on tapsel-pdf\|CUPS job [0-9]+\|'
line=$(grep -E 'Printed 1 page on tapsel-pdf' "$rec" | head -n 1)
e2e_log "notified: $line"
job=$(sed -E 's/.*CUPS job ([0-9]+).*/\1/' <<<"$line")
page_log=$(dirname "$(dirname "$TAPSEL_PDF_OUT")")/log/page_log
e2e_wait 100 grep -q "^tapsel-pdf [^ ]* $job " "$page_log" \
    || e2e_fail "job $job is not the one the queue printed: $(cat "$page_log")"
[[ $line == *"Tapsel|com.orlenby.Tapsel|"* ]] || e2e_fail "not as Tapsel with its icon: $line"
[[ $line == *desktop-entry* ]] || e2e_fail "no desktop entry hint: $line"
check_clipboard "${formats[@]}"
[ "$(xdotool getactivewindow)" = "$MOUSEPAD_WINDOW" ] || e2e_fail "a notification took the focus"
e2e_log "quick print: notified with job $job, clipboard back"

printf 'Something else entirely' >"$tmp/else.txt"
kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
set_clipboard "text/plain=$tmp/else.txt"
clear_pdf
"$app/tapsel" --print-again
check_printed 'Notice of the harbour board' 'Second line of the notice'
cp "$TAPSEL_PDF_OUT" "$tmp/again.pdf"
[ "$(pdftotext -layout "$tmp/first.pdf" -)" = "$(pdftotext -layout "$tmp/again.pdf" -)" ] \
    || e2e_fail "Print Again printed another text"
fonts() { pdffonts "$1" | tail -n +3 | awk '{ sub(/^[A-Z]{6}\+/, "", $1); print $1, $2 }' | sort; }
[ "$(fonts "$tmp/first.pdf")" = "$(fonts "$tmp/again.pdf")" ] \
    || e2e_fail "Print Again printed other fonts: $(fonts "$tmp/again.pdf")"
check_clipboard "text/plain=$tmp/else.txt"
[ "$(grep -c 'Printed 1 page on tapsel-pdf' "$rec")" = 2 ] || e2e_fail "no notification for Print Again"
e2e_log "Print Again: the same text and fonts, the clipboard left alone"

# --- PRINTER names no printer
restart_tapsel PRINTER=no-such-queue
set_clipboard "${formats[@]}"
select_new_text 'Meant for a printer that is not there'
clear_pdf
"$app/tapsel" --print
notified '\|Nothing printed\|The printer "no-such-queue" named by PRINTER does not exist\.\|'
no_pdf 2 || e2e_fail "printed although PRINTER names no printer"
check_clipboard "${formats[@]}"
e2e_log "PRINTER naming no printer: notified why"

# --- a 3 MB selection, cancelled from its progress notification
start_recorder --invoke 'Printing page' cancel
restart_tapsel
stop_mousepad
awk 'BEGIN { for (i = 1; i <= 46000; i++) printf "Line %06d of the long selection, words to fill the line up.....\n", i }' \
    >"$tmp/long.txt"
e2e_log "long selection: $(wc -c <"$tmp/long.txt") bytes"
start_mousepad "$tmp/long.txt"
set_clipboard "${formats[@]}"
focus_mousepad
clear_pdf
"$app/tapsel" --print
notified '\|Print cancelled\|'
grep -q '^invoked ' "$rec" || e2e_fail "Cancel was not offered"
progress=$(grep -cE '\|Printing page [0-9]+ of [0-9]+\|\|cancel\|' "$rec" || true)
first=$(grep -E 'Printing page' "$rec" | head -n 1 | awk '{ print $2 }')
[ "$progress" -ge 2 ] || e2e_fail "no progress updates shown: $(cat "$rec")"
awk -v id="$first" '$1 == "notify" && NR > 2 && $2 != id { bad = 1 } END { exit bad }' \
    <(grep -E 'Printing page|Print cancelled' "$rec") || e2e_fail "progress not replaced in place: $(cat "$rec")"
no_pdf 3 || e2e_fail "the cancelled print left a job or a PDF: $(lpstat -o)"
check_clipboard "${formats[@]}"
e2e_log "long print: $progress progress updates in notification $first, cancelled, nothing printed, clipboard back 4/4"

# --- a real daemon: dunst
stop_pid "$RECORDER_PID" 20
RECORDER_PID=
if command -v dunst >/dev/null; then
    dunst >"$tmp/dunst.log" 2>&1 &
    DUNST_PID=$!
    e2e_wait 100 dbus-send --session --print-reply --dest=org.freedesktop.Notifications \
        /org/freedesktop/Notifications org.freedesktop.Notifications.GetCapabilities \
        || e2e_fail "dunst did not take the notification service"
    restart_tapsel
    timeout 60 dbus-monitor --session "interface='org.freedesktop.Notifications',member='Notify'" \
        >"$tmp/monitor.log" 2>&1 &
    monitor=$!
    sleep 1
    stop_mousepad
    start_mousepad "$tmp/selection.txt"
    select_new_text 'Shown by a real desktop daemon'
    clear_pdf
    "$app/tapsel" --print
    check_printed 'Shown by a real desktop daemon'
    e2e_wait 100 grep -q 'Printed 1 page on tapsel-pdf' "$tmp/monitor.log" \
        || e2e_fail "dunst was not asked: $(cat "$tmp/monitor.log")"
    kill "$monitor" 2>/dev/null || true
    grep -q 'Notify' "$tmp/monitor.log" || e2e_fail "no Notify call"
    ! grep -q 'No notification service' "$tmp/tapsel.log" || e2e_fail "dunst was not found"
    stop_pid "$DUNST_PID" 20
    DUNST_PID=
    e2e_log "dunst took the notification"
else
    e2e_log "dunst is not installed: the real daemon's run is skipped"
fi

# --- no service at all (a bus of its own, where no daemon can be started): one line at
# start, printing goes on
bare=$(dbus-daemon --config-file="$tmp/bare-bus.conf" --fork --print-address=1 --print-pid=3 3>"$tmp/bare-bus.pid" | head -n 1)
BARE_BUS_PID=$(cat "$tmp/bare-bus.pid")
: >"$tmp/tapsel.log"
restart_tapsel DBUS_SESSION_BUS_ADDRESS="$bare"
e2e_wait 50 grep -q 'No notification service on the session bus' "$tmp/tapsel.log" \
    || e2e_fail "no line about the missing service: $(cat "$tmp/tapsel.log")"
[ "$(grep -c 'No notification service' "$tmp/tapsel.log")" = 1 ] || e2e_fail "more than one line"
select_new_text 'Printed with no service on its bus'
clear_pdf
"$app/tapsel" --print
check_printed 'Printed with no service on its bus'
e2e_log "no service: one line at start, printed all the same"
