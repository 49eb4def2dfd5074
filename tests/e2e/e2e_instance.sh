#!/usr/bin/env bash
# A queue's instance, as lpoptions makes it (`lpoptions -p tapsel-pdf/twoup -o number-up=2`), named
# by PRINTER: `tapsel --print` prints mousepad's selection on the queue with the instance's
# options, as lp does (two pages on a sheet), under the same job name; the queue itself prints
# the same text a page a sheet.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP
cups_dir=$(dirname "$(dirname "$TAPSEL_PDF_OUT")")
queue=tapsel-pdf
# lpoptions keeps a user's instances in their home, and root's in the server's folder: both
# private here, for lpoptions and for Tapsel alike.
cups_env=(HOME="$tmp/home" CUPS_SERVERROOT="$tmp/cupsroot")
mkdir -p "$tmp/home" "$tmp/cupsroot"
unset PRINTER LPDEST

TAPSEL_PID=
trap 'stop_tapsel; stop_mousepad' EXIT

env "${cups_env[@]}" lpoptions -p "$queue/twoup" -o number-up=2 >/dev/null \
    || e2e_fail "lpoptions could not make the instance"
env "${cups_env[@]}" lpoptions -p "$queue/twoup" | grep -q 'number-up=2' \
    || e2e_fail "the instance $queue/twoup does not keep its option"

for i in $(seq 1 140); do printf 'Line %d of a selection a few pages long\n' "$i"; done >"$tmp/text.txt"
tapsel_copy
start_mousepad "$tmp/text.txt"

# `tapsel --print` with none running, with VAR=VALUE...: it becomes Tapsel and prints; once the
# PDF is out it quits. Sets pages and title.
print_with() {
    clear_pdf
    focus_mousepad
    env "${cups_env[@]}" "$@" "$app/tapsel" --print >"$tmp/tapsel.out" 2>>"$tmp/tapsel.log" &
    TAPSEL_PID=$!
    "$TAPSEL_ROOT/scripts/e2e/cups.sh" wait-pdf "$cups_dir" 180 >/dev/null \
        || e2e_fail "nothing printed with $*"
    pages=$(pdfinfo "$TAPSEL_PDF_OUT" | sed -n 's/^Pages: *//p')
    title=$(pdfinfo "$TAPSEL_PDF_OUT" | sed -n 's/^Title: *//p')
    local text
    text=$(pdftotext "$TAPSEL_PDF_OUT" - | tr -s ' \n' '  ')
    grep -qF 'Line 1 of a selection' <<<"$text" && grep -qF 'Line 140 of a selection' <<<"$text" \
        || e2e_fail "with $* the selection did not print whole"
    "$app/tapsel" --quit || e2e_fail "--quit exited with $?"
    timeout 20 tail --pid="$TAPSEL_PID" -f /dev/null || e2e_fail "Tapsel did not quit"
    TAPSEL_PID=
}

print_with PRINTER="$queue"
alone=$pages
[ "$alone" -ge 2 ] || e2e_fail "the selection took $alone page(s): too short to tell"
[ "$title" = "Tapsel: Mousepad" ] || e2e_fail "the job was called '$title'"
e2e_log "PRINTER=$queue: $alone pages"

print_with PRINTER="$queue/twoup"
[ "$pages" = $(((alone + 1) / 2)) ] \
    || e2e_fail "PRINTER=$queue/twoup printed $pages sheets for $alone pages: not two a sheet"
[ "$title" = "Tapsel: Mousepad" ] || e2e_fail "the job on the instance was called '$title'"
e2e_log "PRINTER=$queue/twoup: the instance's number-up=2, $pages sheets for $alone pages"
