#!/usr/bin/env bash
# Nothing on the user's clipboard is lost, on the real program:
#  - an editor's copy of "1" alone, then a print: the clipboard is "1" again;
#  - a print, then SIGTERM: once Tapsel has gone, the clipboard (text, HTML, a PNG, a private
#    type) reads back 4/4, served by tapsel-keep-clipboard until another program takes it;
#  - a busy owner of that clipboard (0.4 s for each answer), Ctrl+Alt+P, and SIGTERM 0.3 s or
#    0.9 s later or `tapsel --quit` 0.6 s later, while the clipboard is being put aside, or a
#    prompt owner and SIGTERM 0.2 s later, before the copy: once Tapsel has gone, the clipboard
#    reads back 4/4;
#  - with no clipboard manager, all of that served by tapsel-keep-clipboard; with xfsettingsd,
#    a manager that takes the clipboard over when asked (SAVE_TARGETS), a print, then SIGTERM
#    or `tapsel --quit`: the manager serves all 4 and no keeper started; with xfce4-clipman,
#    which owns CLIPBOARD_MANAGER but never answers that request (and of each clipboard it
#    copies for itself gives back all but the first format it read), the keeper serves all 4.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

tapsel_copy
log=$tmp/tapsel.log
: >"$log"
owner_bin="$TAPSEL_BUILD/tests/clipboard_owner"

TAPSEL_PID=
CLIPBOARD_OWNER_PID=
MANAGER_PID=
TRAYER_PID=
stop_manager() {
    stop_pid "$MANAGER_PID" 50
    wait "$MANAGER_PID" 2>/dev/null || true
    MANAGER_PID=
    stop_pid "$TRAYER_PID" 50
    TRAYER_PID=
}
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_tapsel
    stop_manager
    # Taking the clipboard ends a keeper that still serves it.
    take_clipboard
    stop_mousepad
}
trap cleanup EXIT

stop_owner() {
    if [ -n "$CLIPBOARD_OWNER_PID" ]; then
        kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
        wait "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
    fi
    CLIPBOARD_OWNER_PID=
}
# Another program takes the clipboard for a moment, then leaves it empty.
take_clipboard() {
    stop_owner
    printf 'x' >"$tmp/x.txt"
    "$owner_bin" "text/plain=$tmp/x.txt" >"$tmp/taker.out" 2>&1 &
    local taker=$!
    e2e_wait 50 grep -q '^ready' "$tmp/taker.out" || true
    kill "$taker" 2>/dev/null || true
    wait "$taker" 2>/dev/null || true
}
# The user's clipboard, owned by clipboard_owner with OPTIONS.
user_clipboard() { # OPTIONS...
    stop_owner
    "$owner_bin" "$@" "${formats[@]}" >"$tmp/owner.out" 2>"$tmp/owner.err" &
    CLIPBOARD_OWNER_PID=$!
    e2e_wait 100 grep -q '^ready' "$tmp/owner.out" || e2e_fail "the clipboard owner did not start"
}
formats_back() {
    local pair n=0
    for pair in "${formats[@]}"; do
        timeout 10 xclip -o -selection clipboard -t "${pair%%=*}" 2>/dev/null | cmp -s "${pair#*=}" - && n=$((n + 1))
    done
    echo "$n"
}
tapsel_gone() { ! kill -0 "$TAPSEL_PID" 2>/dev/null; }
wait_gone() {
    e2e_wait 150 tapsel_gone || e2e_fail "tapsel did not quit"
    wait "$TAPSEL_PID" 2>/dev/null || true
    TAPSEL_PID=
}

printf 'The user own clipboard\nwith two lines' >"$tmp/user.txt"
printf '<p>The <b>user</b> own clipboard</p>' >"$tmp/user.html"
convert -size 8x8 xc:green "png:$tmp/user.png"
head -c 300 /dev/urandom >"$tmp/user.bin"
formats=("text/plain=$tmp/user.txt" "text/html=$tmp/user.html" "image/png=$tmp/user.png"
         "application/x-tapsel-private=$tmp/user.bin")

# A keeper that starts leaves a line here.
mv "$app/tapsel-keep-clipboard" "$app/keeper-program"
cat >"$app/tapsel-keep-clipboard" <<KEEPER
#!/bin/sh
echo "\$*" >>"$tmp/keeper-started"
exec "$app/keeper-program" "\$@"
KEEPER
chmod +x "$app/tapsel-keep-clipboard"

# A print, then a quit; once Tapsel has gone the clipboard reads back 4/4.
quit_after_print() { # WHERE HOW
    rm -f "$tmp/keeper-started"
    user_clipboard
    select_new_text "Printed, then a quit: $1, $2" 'Its last line: 4'
    clear_pdf
    xdotool key ctrl+alt+p
    check_printed "Printed, then a quit: $1, $2" 'Its last line: 4'
    e2e_wait 100 sh -c "[ \"\$(xclip -o -selection clipboard)\" = \"\$(cat '$tmp/user.txt')\" ]" \
        || e2e_fail "$1: the clipboard did not come back after the print"
    stop_owner # the clipboard is Tapsel's now
    [ "$(formats_back)" = 4 ] || e2e_fail "$1: after the print $(formats_back) of 4 formats are back"
    local t0 t1
    t0=$(date +%s%N)
    case $2 in
    SIGTERM) kill "$TAPSEL_PID" ;;
    --quit) "$app/tapsel" --quit 2>>"$tmp/second.log" || true ;;
    esac
    wait_gone
    t1=$(date +%s%N)
    local back
    back=$(formats_back)
    e2e_log "$1, $2: Tapsel gone after $(((t1 - t0) / 1000000)) ms, $back of 4 formats back" \
        "($(timeout 5 xclip -o -selection clipboard -t TARGETS | tr '\n' ' '))"
    [ "$back" = 4 ] || e2e_fail "$1, $2: only $back of 4 formats outlived Tapsel"
}

printf 'Kept clipboard memo\n' >"$tmp/selection.txt"
start_mousepad "$tmp/selection.txt"

# --- an editor's "1"
start_tapsel
printf '1' >"$tmp/one.txt"
select_new_text 'Printed over a one' 'Its last line: 1'
CLIPBOARD_OWNER_PID=
set_clipboard "text/plain=$tmp/one.txt"
clear_pdf
xdotool key ctrl+alt+p
check_printed 'Printed over a one' 'Its last line: 1'
e2e_wait 100 sh -c "[ \"\$(xclip -o -selection clipboard)\" = 1 ]" \
    || e2e_fail "the clipboard is '$(xclip -o -selection clipboard)', not 1"
kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
wait "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
CLIPBOARD_OWNER_PID=
e2e_log "an editor's 1: the clipboard is 1 again"

# --- a quit after a print, no clipboard manager running
quit_after_print 'no manager' SIGTERM
[ -e "$tmp/keeper-started" ] || e2e_fail "no keeper started"
take_clipboard
sleep 0.5
[ -z "$(timeout 5 xclip -o -selection clipboard -t TARGETS 2>/dev/null)" ] \
    || e2e_fail "the keeper still serves after another program took the clipboard"
e2e_log "the keeper left when another program took the clipboard"

# --- a quit while a busy owner's clipboard is put aside
quit_during_save() { # HOW SECONDS OWNER_OPTIONS...
    start_tapsel
    user_clipboard "${@:3}"
    select_new_text "Quit during the save: $1 $2" 'Its last line: 3'
    xdotool key ctrl+alt+p
    sleep "$2"
    case $1 in
    SIGTERM) kill "$TAPSEL_PID" ;;
    --quit) "$app/tapsel" --quit 2>>"$tmp/second.log" || true ;;
    esac
    wait_gone
    local back
    back=$(formats_back)
    e2e_log "$1 ${2}s into the save: $back of 4 formats back once Tapsel has gone"
    [ "$back" = 4 ] || e2e_fail "$1 ${2}s into the save: only $back of 4 formats are left"
    stop_owner
    take_clipboard
}
quit_during_save SIGTERM 0.3 --slow 400
quit_during_save SIGTERM 0.9 --slow 400
quit_during_save --quit 0.6 --slow 400
# A prompt owner: the quit comes once the clipboard is taken, before the copy.
quit_during_save SIGTERM 0.2

# --- a clipboard manager runs: xfsettingsd takes the clipboard when asked, so no keeper
# starts; xfce4-clipman never answers, so the keeper serves
manager_runs() { "$owner_bin" --owned CLIPBOARD_MANAGER; }
manager_gone() { ! manager_runs; }
manager_runs && e2e_fail "a clipboard manager runs already"
xfsettingsd --sm-client-disable >"$tmp/xfsettingsd.log" 2>&1 &
MANAGER_PID=$!
e2e_wait 150 manager_runs || e2e_fail "xfsettingsd runs no clipboard manager: $(tail -n 5 "$tmp/xfsettingsd.log")"
for how in SIGTERM --quit; do
    start_tapsel
    quit_after_print xfsettingsd "$how"
    [ ! -e "$tmp/keeper-started" ] || e2e_fail "xfsettingsd, $how: a keeper started beside the manager"
    take_clipboard
done
stop_manager
e2e_wait 50 manager_gone || e2e_fail "xfsettingsd did not stop"

# xfce4-clipman, which quits unless a tray shows its icon
start_tray || e2e_fail "no tray host (trayer) for xfce4-clipman's icon"
xfce4-clipman >"$tmp/clipman.log" 2>&1 &
MANAGER_PID=$!
e2e_wait 150 manager_runs || e2e_fail "xfce4-clipman runs no clipboard manager: $(tail -n 5 "$tmp/clipman.log")"
for how in SIGTERM --quit; do
    start_tapsel
    quit_after_print xfce4-clipman "$how"
    [ -e "$tmp/keeper-started" ] || e2e_fail "xfce4-clipman, $how: no keeper started"
    grep -q 'The clipboard manager did not answer' "$tmp/tapsel.log" \
        || e2e_fail "xfce4-clipman, $how: the silent manager was not logged"
    take_clipboard
done
