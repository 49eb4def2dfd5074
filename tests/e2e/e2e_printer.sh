#!/usr/bin/env bash
# Where and how Tapsel prints, on real parts, with a second CUPS queue that writes PDF:
#  - "Options" > "Printer" in the tray menu chooses the second queue; a quick print lands there,
#    and after a quit and a new start still does. `--printer` refuses a name that is no queue
#    (status 1, one line) and `--printer default` goes back to lp's order.
#  - Landscape in Page Setup and two copies in the Print dialog print so on that queue, and are
#    kept: after a new start a quick print there comes out landscape (one copy).
#  - `--page-header on`: a print of three pages carries the program's name and "page N of 3"
#    on each, and every line of the selection is printed.
#  - "Print with Date Stamp" in the tray menu and `--print-note` print the selection with the
#    stamp (and the note), and the user's clipboard comes back.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP
export LC_ALL=C.UTF-8 LANG=C.UTF-8
cups=$(dirname "$(dirname "$TAPSEL_PDF_OUT")")
second=tapsel-second
second_pdf=$cups/out/$second.pdf
separator='---------------------------Selection--------------------------'

"$TAPSEL_ROOT/scripts/e2e/cups.sh" add-queue "$cups" "$second" "Second PDF Printer" \
    || e2e_fail "no second queue"

tapsel_copy
resources="$app/Tapsel Resources"
log=$tmp/tapsel.log
TAPSEL_PID=
TRAYER_PID=
DRIVER_PID=
cleanup() {
    [ $? = 0 ] || screenshot "$tmp/failure.png" || true
    local pid
    for pid in "$DRIVER_PID" "$TRAYER_PID" "${CLIPBOARD_OWNER_PID:-}"; do stop_pid "$pid" 20; done
    stop_tapsel
    stop_mousepad
}
trap cleanup EXIT
logged() { sed -n 's/^Tapsel\[[0-9]*\]: //p' "$log"; }
logged_count() { logged | grep -cxF -- "$1" || true; }

clear_pdfs() { rm -f "$TAPSEL_PDF_OUT" "$second_pdf"; }
# Waits for the second queue's PDF and prints its text.
second_text() {
    "$TAPSEL_ROOT/scripts/e2e/cups.sh" wait-pdf "$cups" 90 "$second" >/dev/null \
        || e2e_fail "nothing came out of the second queue"
    pdftotext -layout "$second_pdf" - 2>/dev/null
}
# A quick print of LINE... lands in the second queue and nowhere else.
quick_print_on_second() { # LINE...
    local text line
    select_new_text "$@"
    clear_pdfs
    xdotool key ctrl+alt+p
    text=$(second_text)
    for line in "$@"; do grep -qF -- "$line" <<<"$text" || e2e_fail "'$line' missing: $text"; done
    [ ! -e "$TAPSEL_PDF_OUT" ] || e2e_fail "the default queue printed too"
}

printf 'Harbour log\n' >"$tmp/selection.txt"
start_mousepad "$tmp/selection.txt"
start_tapsel

# --- the Printer submenu: the tray when there is one, else the command line
if start_tray; then
    open_tray_menu
    # Tapsel's items but Print Again (disabled before any print), then About, Preferences,
    # Options; Options opens on "Printer", which opens on "System Default", then the two queues.
    xdotool key Down Down Down Down Down Down Down Down Down Down Down Right
    sleep 0.5
    xdotool key Right
    sleep 0.5
    screenshot "$tmp/printer-menu.png"
    xdotool key Down Down Return
    e2e_wait 50 sh -c "[ \"\$(cat '$resources/Printer Preference' 2>/dev/null)\" = '$second' ]" \
        || e2e_fail "the tray's Printer submenu did not choose $second (see $tmp/printer-menu.png)"
    e2e_log "tray: Options > Printer > Second PDF Printer chosen (screenshot $tmp/printer-menu.png)"
else
    "$app/tapsel" --printer "$second" || e2e_fail "--printer $second failed"
    e2e_log "SKIPPED the tray (no trayer): chose $second through --printer"
fi
[ "$(cat "$resources/Printer Preference")" = "$second" ] || e2e_fail "the choice is not kept"
quick_print_on_second 'Printed on the second queue' 'Second queue last line'
e2e_log "a quick print came out of $second"

# A name that is no queue: status 1, one line, the choice unchanged.
rc=0
"$app/tapsel" --printer no-such-queue >"$tmp/bad.out" 2>"$tmp/bad.err" || rc=$?
[ "$rc" = 1 ] || e2e_fail "--printer no-such-queue ended with $rc"
[ "$(grep -c '' "$tmp/bad.err")" = 1 ] || e2e_fail "not one line: $(cat "$tmp/bad.err")"
grep -q 'no-such-queue' "$tmp/bad.err" || e2e_fail "the line does not name the queue"
[ "$(cat "$resources/Printer Preference")" = "$second" ] || e2e_fail "a refused name changed the choice"
# A queue's name is taken, from a running Tapsel's side too: the default queue, then back.
"$app/tapsel" --printer tapsel-pdf || e2e_fail "--printer tapsel-pdf failed"
[ "$(cat "$resources/Printer Preference")" = tapsel-pdf ] || e2e_fail "--printer tapsel-pdf not kept"
select_new_text 'The running Tapsel took the choice'
clear_pdfs
xdotool key ctrl+alt+p
check_printed 'The running Tapsel took the choice'
[ ! -e "$second_pdf" ] || e2e_fail "the running Tapsel still printed on $second"
"$app/tapsel" --printer "$second" || e2e_fail "--printer $second failed"

# --- the dialogs: landscape in Page Setup, two copies in Print, on the chosen queue. The
# driver, beside the program, shares its preferences; it sets the two controls, the keys
# accept the dialogs.
stop_tapsel
TAPSEL_PID=
cp "$TAPSEL_BUILD/tests/tapsel_driver" "$app/tapsel_driver"
printf 'PageSetUpTrue\n' >"$resources/PageSetUp Preference"
accept() { # TITLE SET: once the driver has set SET in the dialog, Return
    local id try
    id=$(driver_dialog "$1") || e2e_fail "no $1 dialog came up"
    e2e_wait 100 grep -q "^set $2" "$tmp/driver.out" || e2e_fail "the driver did not set $2 in $1"
    sleep 0.5
    for try in 1 2 3; do
        xdotool windowactivate --sync "$id" 2>/dev/null || true
        e2e_wait 50 sh -c "[ \"\$(xdotool getactivewindow)\" = \"$id\" ]" || e2e_fail "the $1 dialog did not get the keyboard"
        xdotool key --clearmodifiers Return
        e2e_wait 100 sh -c "! xwininfo -id $id 2>/dev/null | grep -q IsViewable" && return 0
        e2e_log "the $1 dialog is still up: Return again"
    done
    screenshot "$tmp/not-closed.png"
    e2e_fail "the $1 dialog did not close; see $tmp/not-closed.png"
}
select_new_text 'Landscape through the dialogs' 'Two copies of it'
clear_pdfs
"$app/tapsel_driver" --load-preferences --set landscape=1 --set copies=2 --timeout 120 \
    PMPrintMultpleCopiesNoStamp >"$tmp/driver.out" 2>"$tmp/driver.err" &
DRIVER_PID=$!
accept "Page Setup" landscape
accept "Print" copies
wait "$DRIVER_PID" || { cat "$tmp/driver.err" >&2; e2e_fail "the driver failed"; }
DRIVER_PID=
text=$(second_text)
grep -qF 'Landscape through the dialogs' <<<"$text" || e2e_fail "the dialogs' print is not on $second: $text"
# Fails unless every page of PDF reads as landscape: its lines run along the long side of the
# page as shown. A PDF queue prints landscape as portrait paper with the text turned.
landscape_pages() { # PDF
    local pages page shape box
    pages=$(pdfinfo "$1" | awk '/^Pages:/ { print $2 }')
    for page in $(seq "$pages"); do
        shape=$(pdfinfo -f "$page" -l "$page" "$1" | awk '
            /^Page +[0-9]+ size:/ { w = $4; h = $6 }
            /^Page +[0-9]+ rot:/ { r = $4 }
            END { print ((r % 180 == 0) == (w > h)) ? "wide" : "tall" }')
        # The first word's box: taller than wide when the text is turned.
        box=$(pdftotext -bbox -f "$page" -l "$page" "$1" - | awk -F'"' '/<word / { print (($8 - $4) > ($6 - $2)) ? "turned" : "upright"; exit }')
        [ "$shape/$box" = wide/upright ] || [ "$shape/$box" = tall/turned ] || return 1
    done
}
landscape_pages "$second_pdf" || e2e_fail "the dialogs' print is not landscape: $(pdfinfo "$second_pdf")"
[ "$(pdfinfo "$second_pdf" | awk '/^Pages:/ { print $2 }')" = 2 ] \
    || e2e_fail "not two copies: $(pdfinfo "$second_pdf")"
grep -q 'copies=2' "$resources/DialogChoices Preference" || e2e_fail "the choices are not kept"
e2e_log "Page Setup landscape and two copies in Print: two landscape pages on $second"
printf 'PageSetUpFalse\n' >"$resources/PageSetUp Preference"

# After the quit and a new start: the quick print still goes to the chosen queue, landscape
# as chosen in Page Setup, one copy.
start_tapsel
quick_print_on_second 'After a new start' 'Still the second queue'
landscape_pages "$second_pdf" || e2e_fail "the quick print is not landscape: $(pdfinfo "$second_pdf")"
[ "$(pdfinfo "$second_pdf" | awk '/^Pages:/ { print $2 }')" = 1 ] || e2e_fail "the quick print is not one copy"
e2e_log "after a new start the quick print came out of $second, landscape, one copy"

# `--printer default`: back where lp prints.
"$app/tapsel" --printer default || e2e_fail "--printer default failed"
[ "$(cat "$resources/Printer Preference")" = "System Default" ] || e2e_fail "default not kept"
select_new_text 'Back on the default queue'
clear_pdfs
xdotool key ctrl+alt+p
check_printed 'Back on the default queue'
[ ! -e "$second_pdf" ] || e2e_fail "the second queue printed after --printer default"
e2e_log "--printer default: back on the default queue"

# --- the page header: three pages, each with the program and its number
"$app/tapsel" --page-header on || e2e_fail "--page-header on failed"
stop_mousepad
for i in $(seq 1 100); do printf 'Entry %03d of the harbour log, tide and weather noted\n' "$i"; done >"$tmp/long.txt"
start_mousepad "$tmp/long.txt"
clear_pdfs
xdotool key ctrl+alt+p
text=$(pdf_text 120)
pages=$(pdfinfo "$TAPSEL_PDF_OUT" | awk '/^Pages:/ { print $2 }')
[ "$pages" = 3 ] || e2e_fail "the selection took $pages pages, not 3"
for page in 1 2 3; do
    on_page=$(pdftotext -f "$page" -l "$page" -layout "$TAPSEL_PDF_OUT" - 2>/dev/null)
    head=$(grep -v '^[[:space:]]*$' <<<"$on_page" | head -n 1)
    grep -q "page $page of 3" <<<"$head" || e2e_fail "page $page's first line is '$head'"
    grep -q 'Mousepad' <<<"$head" || e2e_fail "page $page's header does not name the program: '$head'"
done
for i in $(seq 1 100); do
    line=$(printf 'Entry %03d of the harbour log, tide and weather noted' "$i")
    grep -qF -- "$line" <<<"$text" || e2e_fail "'$line' is missing"
done
e2e_log "page header: 'page N of 3' and Mousepad on each page, every line printed"
"$app/tapsel" --page-header off || e2e_fail "--page-header off failed"
[ "$(cat "$resources/PageHeader Preference")" = "PageHeaderFalse" ] || e2e_fail "off not kept"

# --- the stamped and note prints give the clipboard back
make_user_clipboard red
# The five first items, Preview Your Selection and Print Again, then Print with Date Stamp.
tray_stamp() { open_tray_menu; xdotool key Down Down Down Down Down Down Down Down Return; }
cli_stamp() { "$app/tapsel" --print-stamp || e2e_fail "--print-stamp failed"; }
cli_note() {
    local note size
    "$app/tapsel" --print-note || e2e_fail "--print-note failed"
    e2e_wait 150 xdotool search --onlyvisible --name '^Add a Note to Your Selection$' \
        || e2e_fail "the note window did not come up"
    note=$(find_window --onlyvisible --name '^Add a Note to Your Selection$')
    e2e_wait 50 sh -c "[ \"\$(xdotool getactivewindow)\" = \"$note\" ]" || e2e_fail "the note window is not in front"
    xdotool type --delay 20 'Ring the harbour master.'
    sleep 0.3
    size=$(xdotool getwindowgeometry "$note" | sed -n 's/.*Geometry: //p')
    # "Add Note" is centred at (240, 282) points in a window 300 points wide; it acts on the press.
    xdotool mousemove --window "$note" $((240 * ${size%x*} / 300)) $((282 * ${size%x*} / 300)) click 1
}
# WAY prints the selection LINE... with the stamp last; the user's clipboard comes back.
stamped_print() { # WAY LINE...
    local way=$1 text lines line
    shift
    set_clipboard "${formats[@]}"
    select_new_text "$1"
    clear_pdfs
    "$way"
    text=$(pdf_text 90)
    lines=$(grep -v '^[[:space:]]*$' <<<"$text" | sed 's/^[[:space:]]*//; s/[[:space:]]*$//')
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$lines" || e2e_fail "$way: '$line' is not printed: $text"
    done
    [ "$(tail -n 1 <<<"$lines")" = "$separator" ] || e2e_fail "$way: the separator is not last"
    check_clipboard "${formats[@]}"
    kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
    e2e_log "$way: printed with the stamp; the clipboard came back"
}
if [ -n "$TRAYER_PID" ]; then
    stamped_print tray_stamp 'Stamped from the tray'
fi
stamped_print cli_stamp 'Stamped from the command line'
stamped_print cli_note 'With a note from the command line' 'Ring the harbour master.'
