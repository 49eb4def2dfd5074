#!/usr/bin/env bash
# Tapsel in a GNOME session: GNOME's compositor (mutter, headless) with Xwayland, run by an
# unprivileged user this script makes, Tapsel started the way GNOME runs a custom shortcut.
#  - A native mousepad (GDK_BACKEND=wayland) in front with several lines selected, the user's
#    clipboard holding text, HTML, a picture and a private type: `tapsel --print` prints the
#    lines in order from what is selected (mutter hands PRIMARY over to X11), every clipboard
#    type comes back byte for byte, mousepad keeps the focus, no window of Tapsel's appears.
#  - In the same session an X11 mousepad in front: Ctrl+Alt+P prints its selection, and so does
#    `tapsel --print`; the clipboard comes back as it was.
# Keys reach native programs, and the clipboard is read as they see it, through mutter's
# RemoteDesktop service (tests/linux/mutter_remote.cpp).
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
. "$TAPSEL_ROOT/tests/e2e/session.sh"
tmp=$TAPSEL_E2E_TMP

skip_without mutter Xwayland mousepad xdotool xclip xprop xdpyinfo setpriv dbus-daemon convert
session_user mutter
remote=$bin/mutter_remote
[ -x "$remote" ] || e2e_fail "no RemoteDesktop helper at $remote"

bus=unix:path=$run/bus
WAYLAND=
XDISPLAY=
XAUTH=
# The session as GNOME starts programs.
session_vars() {
    vars=(WAYLAND_DISPLAY="$WAYLAND" DISPLAY="$XDISPLAY" XAUTHORITY="$XAUTH"
        XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland)
}
session_bye() { exec 7>&-; }
TAPSEL_PID=

BUS_PID=$(as_user dbus-daemon --session --fork --address="$bus" --print-pid) \
    || e2e_fail "no session bus"
setpriv --reuid="$user" --regid="$user" --init-groups env -i HOME="$home" PATH="/usr/bin:/bin" \
    XDG_RUNTIME_DIR="$run" DBUS_SESSION_BUS_ADDRESS="$bus" XDG_CURRENT_DESKTOP=GNOME \
    GSETTINGS_BACKEND=memory mutter --headless --wayland --virtual-monitor 1280x1024 \
    >"$tmp/mutter.log" 2>&1 &
COMPOSITOR_PID=$!
e2e_wait 200 grep -q "Using public X11 display" "$tmp/mutter.log" \
    || e2e_fail "mutter did not start with Xwayland: $(tail -n 5 "$tmp/mutter.log")"
e2e_log "$(mutter --version | head -n 1)"
XDISPLAY=$(sed -n 's/.*Using public X11 display \(:[0-9]*\).*/\1/p' "$tmp/mutter.log" | head -n 1)
WAYLAND=$(sed -n "s/.*Using Wayland display name '\([^']*\)'.*/\1/p" "$tmp/mutter.log" | head -n 1)
XAUTH=$(ls "$run"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
[ -n "$XDISPLAY" ] && [ -n "$WAYLAND" ] || e2e_fail "no displays in mutter's log"
e2e_wait 100 as_user xdpyinfo || e2e_fail "Xwayland does not answer on $XDISPLAY"

# One keyboard for the whole run (keys around a session's start or end may be lost).
mkfifo "$tmp/keys"
as_user "$remote" keyboard <"$tmp/keys" >"$tmp/keyboard.log" 2>&1 &
KEYBOARD_PID=$!
PIDS+=("$KEYBOARD_PID")
exec 7>"$tmp/keys"
# Presses CHORD... on that keyboard, as the user would.
keys() {
    local before
    before=$(grep -c pressed "$tmp/keyboard.log" || true)
    echo "$*" >&7
    for _ in $(seq 100); do
        [ "$(grep -c pressed "$tmp/keyboard.log" || true)" -gt "$before" ] && return 0
        kill -0 "$KEYBOARD_PID" 2>/dev/null || break
        sleep 0.1
    done
    e2e_fail "the keys $* were not pressed: $(cat "$tmp/keyboard.log")"
}

# The X11 window in front, 0x0 for none (a native one is).
x11_active() {
    local w
    w=$(as_user xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-f]*\).*/\1/p')
    echo "${w:-0x0}" # no such property before any X11 window had the focus
}
# Windows mutter manages for X11 programs (Tapsel's would be one).
x11_windows() { as_user xprop -root _NET_CLIENT_LIST | grep -o '0x[0-9a-f]*' | wc -l; }

# The user's clipboard: four types at once, one of them private and binary, owned by a
# program that is not an X11 one.
user_clipboard_files
as_user "$remote" offer "${kept[@]}" >"$tmp/offer.log" 2>&1 &
OFFER_PID=$!
PIDS+=("$OFFER_PID")
e2e_wait 100 grep -qx ready "$tmp/offer.log" || e2e_fail "the clipboard helper failed: $(cat "$tmp/offer.log")"

# Every type as native programs see the clipboard comes back byte for byte. Given back from
# X11, plain text also goes by X11's other names for it (UTF8_STRING, STRING, ...), which must
# then hold the same text; X11's own names (TARGETS, ...) aside, nothing else joins them.
clipboard_kept() { # sets why when not
    local pair type listed
    listed=$(as_user timeout 10 "$remote" types | sort -u) || { why="the clipboard's types cannot be listed"; return 1; }
    for pair in "${kept[@]}"; do
        type=${pair%%=*}
        grep -qxF "$type" <<<"$listed" || { why="clipboard type $type is gone: $(echo "$listed" | tr '\n' ' ')"; return 1; }
        as_user timeout 10 "$remote" read "$type" >"$tmp/back.bin" || { why="$type cannot be read"; return 1; }
        cmp -s "${pair#*=}" "$tmp/back.bin" || { why="clipboard type $type differs"; return 1; }
    done
    while read -r type; do
        case " ${kept[*]%%=*} TARGETS MULTIPLE TIMESTAMP SAVE_TARGETS " in *" $type "*) continue ;; esac
        case $type in
        UTF8_STRING | STRING | TEXT | COMPOUND_TEXT | text/plain\;charset=utf-8)
            as_user timeout 10 "$remote" read "$type" >"$tmp/back.bin" || { why="$type cannot be read"; return 1; }
            cmp -s "$tmp/user.txt" "$tmp/back.bin" || { why="the clipboard's $type is not the user's text"; return 1; } ;;
        *) why="type $type joined the clipboard"; return 1 ;;
        esac
    done <<<"$listed"
}
check_clipboard_kept() {
    e2e_wait 50 clipboard_kept || { clipboard_kept; e2e_fail "$why"; }
}

# A native mousepad in front with three lines selected.
printf 'GNOME native alpha line\nsecond bravo line\nthird charlie line\n' >"$tmp/native.txt"
chmod 644 "$tmp/native.txt"
as_user env GDK_BACKEND=wayland mousepad --disable-server "$tmp/native.txt" >"$tmp/native.log" 2>&1 &
NATIVE_PID=$!
PIDS+=("$NATIVE_PID")
# mutter gives a new window the focus; the keys go to it once it is there.
primary_has() { as_user sh -c 'xclip -o -selection primary 2>/dev/null' | tr '\n' ' ' | grep -q "$1"; }
for _ in $(seq 30); do
    keys ctrl+a
    e2e_wait 5 primary_has 'alpha line second bravo line third charlie' && break
done
primary_has 'alpha line second bravo line third charlie' || e2e_fail "the native selection did not reach PRIMARY"

# Prints the native selection with `tapsel --print` as GNOME runs a custom shortcut: the PDF
# holds WORDS (and not UNSELECTED, when given), and the rest is as it was.
native_print() {
    clear_pdf
    as_user tapsel --print >>"$tmp/tapsel.log" 2>&1 &
    [ -n "$TAPSEL_PID" ] || { TAPSEL_PID=$!; PIDS+=("$TAPSEL_PID"); } # the first one stays: it is Tapsel
    check_session_print "$@"
    check_clipboard_kept
    [ "$(x11_active)" = 0x0 ] || e2e_fail "an X11 window took the focus: $(x11_active)"
    [ "$(x11_windows)" = 0 ] || e2e_fail "a window of Tapsel's appeared"
}

native_print 'GNOME native alpha line second bravo line third charlie line'
grep -q "Wayland session (GNOME): Ctrl+Alt+P prints from X11 programs; for native Wayland programs bind" \
    "$tmp/tapsel.log" || e2e_fail "no start line: $(cat "$tmp/tapsel.log")"
e2e_log "native program printed by a new Tapsel; clipboard and focus kept"

# Another selection (the same one twice is refused), to the running Tapsel: the first two lines.
keys ctrl+Home shift+Down shift+Down
# The keys reaching it show that mousepad kept the focus.
two_lines_selected() { primary_has bravo && ! primary_has charlie; }
e2e_wait 100 two_lines_selected || e2e_fail "the new selection did not reach PRIMARY: mousepad lost the focus?"
native_print 'GNOME native alpha line second bravo line' charlie
e2e_log "native program printed by the running Tapsel"

# The same session: an X11 mousepad in front, Ctrl+Alt+P to the running Tapsel.
printf 'Xwayland delta words\nlast echo words\n' >"$tmp/x11.txt"
chmod 644 "$tmp/x11.txt"
as_user env GDK_BACKEND=x11 mousepad --disable-server "$tmp/x11.txt" >"$tmp/x11.log" 2>&1 &
X11_PID=$!
PIDS+=("$X11_PID")
for _ in $(seq 150); do [ "$(x11_active)" != 0x0 ] && break; sleep 0.1; done
[ "$(x11_active)" != 0x0 ] || e2e_fail "the X11 mousepad did not come to the front"
sleep 0.5
as_user xdotool key --clearmodifiers ctrl+a
sleep 0.3
clear_pdf
keys ctrl+alt+p
text=$(pdf_text 60)
echo "$text" | tr -s ' \n' ' ' | grep -q 'Xwayland delta words last echo words' \
    || e2e_fail "the PDF lacks the X11 selection: $text"
check_clipboard_kept
e2e_log "X11 program printed with Ctrl+Alt+P; clipboard kept"

# The X11 mousepad in front, `tapsel --print` as the shortcut runs it: the first line alone.
as_user xdotool key --clearmodifiers ctrl+Home shift+Down
sleep 0.3
clear_pdf
as_user tapsel --print >>"$tmp/tapsel.log" 2>&1
text=$(pdf_text 60)
echo "$text" | grep -q 'Xwayland delta words' && ! echo "$text" | grep -q 'last echo' \
    || e2e_fail "the PDF lacks the X11 program's first line alone: $text"
check_clipboard_kept
e2e_log "X11 program printed through tapsel --print"
