#!/usr/bin/env bash
# Tapsel in a Wayland session: a headless sway with Xwayland, run by an unprivileged user this
# script makes (sway refuses root), Tapsel started the way sway starts programs.
#  - A native mousepad (GDK_BACKEND=wayland) in front with several lines selected, the user's
#    clipboard holding text, HTML, a picture and a private type: `tapsel --print` from sway
#    (as a binding runs it) prints the lines in order, every clipboard type comes back byte for
#    byte and nothing else joins them, mousepad keeps the focus, no window of Tapsel's appears.
#    The first such print starts Tapsel (and Xwayland with it); the second goes to the running
#    one and leaves Xwayland's keymap as it was.
#  - In the same session an X11 mousepad in front: Ctrl+Alt+P prints its selection and the
#    Wayland clipboard comes back as it was.
#  - A native Firefox ESR in front with a styled page selected and copied: `tapsel --print`
#    prints it with its styles (larger heading, red, bold, italic) from the HTML the browser
#    offers, and every type of Firefox's clipboard that holds data comes back.
#  - `tapsel --quit` after a print: the clipboard Tapsel gave back reads back whole once it has
#    gone.
#  - The user's clipboard an X11 program's that takes 0.4 s for each answer, `tapsel --print`
#    from a native mousepad and `tapsel --quit` while it is being put aside: once Tapsel has
#    gone, the clipboard reads back as it was.
#  - Tapsel's clipboard with a 2 MB type: a reader taking it 64 KB every 0.2 s gets all of it;
#    three readers that stop reading hold up neither Tapsel nor a paste of its text.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
. "$TAPSEL_ROOT/tests/e2e/session.sh"
tmp=$TAPSEL_E2E_TMP

skip_without sway Xwayland swaymsg wl-paste mousepad xdotool xclip xkbcomp setpriv dbus-daemon
session_user sway
helper=$bin/wayland_helper
[ -x "$helper" ] || e2e_fail "no Wayland helper at $helper"

cat >"$tmp/sway.conf" <<'EOF'
xwayland enable
default_border none
focus_follows_mouse no
EOF
chmod 644 "$tmp/sway.conf"

session_vars() { vars=(WAYLAND_DISPLAY="${WAYLAND:-}" SWAYSOCK="${SWAYSOCK:-}" DISPLAY="${XDISPLAY:-}"); }
session_bye() { as_user swaymsg exit; }
bus=unix:path=$run/bus

# The session's own bus: what runs in it (GTK, Qt) would otherwise start buses that outlive it.
BUS_PID=$(as_user dbus-daemon --session --fork --address="$bus" --print-pid) \
    || e2e_fail "no session bus"
setpriv --reuid="$user" --regid="$user" --init-groups env -i HOME="$home" PATH="$bin:/usr/bin:/bin" \
    XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    CUPS_SERVER="$CUPS_SERVER" DBUS_SESSION_BUS_ADDRESS="$bus" sway -c "$tmp/sway.conf" \
    >"$tmp/sway.log" 2>&1 &
COMPOSITOR_PID=$!
e2e_wait 150 sh -c "ls '$run'/sway-ipc.*.sock && ls '$run'/wayland-*[0-9]" \
    || e2e_fail "sway did not start: $(tail -n 5 "$tmp/sway.log")"
SWAYSOCK=$(ls "$run"/sway-ipc.*.sock | head -n 1)
WAYLAND=$(basename "$(ls "$run"/wayland-*[0-9] | head -n 1)")
# Xwayland's display, as sway hands it to what it starts.
as_user swaymsg -q exec "echo \$DISPLAY >'$run/display'"
e2e_wait 50 test -s "$run/display" || e2e_fail "sway runs no Xwayland"
XDISPLAY=$(cat "$run/display")

# True when the focused window matches sway's CRITERIA ('app_id="^mousepad$"', ...).
focused_is() { as_user swaymsg -q "[$1 con_id=__focused__] nop" >/dev/null 2>&1; }
wait_focus() {
    for _ in $(seq 150); do focused_is "$1" && return 0; sleep 0.1; done
    return 1
}
views() { as_user swaymsg -t get_tree | grep -c '"pid":' || true; } # windows sway manages

# The user's clipboard: four types at once, one of them private and binary.
user_clipboard_files
as_user_bg "$tmp/offer.log" "$helper" offer "${kept[@]}"
OFFER_PID=$!
PIDS+=("$OFFER_PID")
e2e_wait 100 grep -qx ready "$tmp/offer.log" || e2e_fail "the clipboard helper failed: $(cat "$tmp/offer.log")"

# A native mousepad on FILE (LOG its output) in front, all its text selected. It may open behind
# the window that had the focus last.
native_mousepad() { # FILE LOG
    as_user_bg "$2" env GDK_BACKEND=wayland mousepad --disable-server "$1"
    NATIVE_PID=$!
    PIDS+=("$NATIVE_PID")
    local criteria
    criteria="app_id=\"^mousepad\$\" title=\"$(basename "$1" | sed 's/\./\\./g')\""
    for _ in $(seq 100); do
        as_user swaymsg -q "[$criteria] focus" >/dev/null 2>&1 && break
        sleep 0.1
    done
    wait_focus "$criteria" \
        || e2e_fail "the native mousepad did not come to the front: $(as_user swaymsg -t get_tree | grep -E '"(name|app_id|focused)"')"
    as_user "$helper" keys ctrl+a || e2e_fail "the selection could not be made"
    sleep 0.5
}

# A native mousepad in front with three lines selected.
printf 'Wayland native alpha line\nsecond bravo line\nthird charlie line\n' >"$tmp/native.txt"
chmod 644 "$tmp/native.txt"
native_mousepad "$tmp/native.txt" "$tmp/native.log"

# Prints the native selection with `tapsel --print` run by sway: the PDF holds WORDS (and not
# UNSELECTED, when given), and the rest is as it was.
native_print() {
    clear_pdf
    as_user swaymsg -q exec 'tapsel --print >>"$HOME/tapsel.log" 2>&1'
    check_session_print "$@"
    check_wayland_clipboard
    focused_is 'app_id="^mousepad$"' || e2e_fail "mousepad lost the focus"
    [ "$(views)" = 1 ] || e2e_fail "a window besides mousepad's appeared: $(as_user swaymsg -t get_tree)"
}

# Nothing has used Xwayland yet: the print starts Tapsel, which starts Xwayland.
native_print 'Wayland native alpha line second bravo line third charlie line'
grep -q "Wayland session (sway): Ctrl+Alt+P prints from X11 programs" "$home/tapsel.log" \
    || e2e_fail "no start line: $(cat "$home/tapsel.log")"
e2e_log "native program printed by a new Tapsel; clipboard and focus kept"

# Another selection (the same one twice is refused): the first two lines.
as_user "$helper" keys ctrl+home shift+down shift+down || e2e_fail "the selection could not be made"
sleep 0.5
keymap_before=$(as_user xkbcomp -xkb "$XDISPLAY" - 2>/dev/null | grep -v '^xkb_keymap')
native_print 'Wayland native alpha line second bravo line' charlie
keymap_after=$(as_user xkbcomp -xkb "$XDISPLAY" - 2>/dev/null | grep -v '^xkb_keymap')
[ -n "$keymap_before" ] && [ "$keymap_before" = "$keymap_after" ] || {
    diff <(echo "$keymap_before") <(echo "$keymap_after") | head -n 20 >&2
    e2e_fail "Xwayland's keymap changed"
}
e2e_log "native program printed by the running Tapsel; Xwayland's keymap kept"

# The same session: an X11 mousepad in front, Ctrl+Alt+P to the running Tapsel.
printf 'Xwayland delta words\nlast echo words\n' >"$tmp/x11.txt"
chmod 644 "$tmp/x11.txt"
as_user_bg "$tmp/x11.log" env GDK_BACKEND=x11 mousepad --disable-server "$tmp/x11.txt"
X11_PID=$!
PIDS+=("$X11_PID")
wait_focus 'class="^Mousepad$"' || e2e_fail "the X11 mousepad did not come to the front"
sleep 0.5
as_user xdotool key --clearmodifiers ctrl+a
sleep 0.3
clear_pdf
as_user xdotool key ctrl+alt+p
text=$(pdf_text 60)
echo "$text" | tr -s ' \n' ' ' | grep -q 'Xwayland delta words last echo words' \
    || e2e_fail "the PDF lacks the X11 selection: $text"
check_wayland_clipboard
e2e_log "X11 program printed with Ctrl+Alt+P; clipboard kept"

# The X11 mousepad in front again, `tapsel --print` from sway: the first line alone.
as_user xdotool key --clearmodifiers ctrl+Home shift+Down
sleep 0.3
clear_pdf
as_user swaymsg -q exec 'tapsel --print >>"$HOME/tapsel.log" 2>&1'
text=$(pdf_text 60)
echo "$text" | grep -q 'Xwayland delta words' && ! echo "$text" | grep -q 'last echo' \
    || e2e_fail "the PDF lacks the X11 program's first line alone: $text"
check_wayland_clipboard
e2e_log "X11 program printed through tapsel --print"

# The user's clipboard owned by an X11 program: an X11 print gives its X11 types back (Tapsel
# then holds them on X11, which Xwayland carries over to Wayland); a native print after it
# gives back what Wayland saw of them, while Tapsel's own X11 side answers Xwayland.
printf 'Kept by an X11 program' >"$tmp/xuser.txt"
printf 'x11-private\000\377' >"$tmp/xuser.bin"
chmod 644 "$tmp"/xuser.*
xkept=(UTF8_STRING="$tmp/xuser.txt" application/x-tapsel-x11="$tmp/xuser.bin")
kill "$OFFER_PID" 2>/dev/null || true
as_user_bg "$tmp/xowner.log" "$bin/clipboard_owner" "${xkept[@]}"
OFFER_PID=$!
PIDS+=("$OFFER_PID")
e2e_wait 100 grep -qx ready "$tmp/xowner.log" || e2e_fail "the X11 clipboard owner failed"
as_user xdotool key --clearmodifiers ctrl+End shift+Up
sleep 0.3
clear_pdf
as_user xdotool key ctrl+alt+p
text=$(pdf_text 60)
echo "$text" | grep -q 'last echo words' || e2e_fail "the PDF lacks the X11 program's last line: $text"
# DIR: the kept X11 types as X11 programs read them, a file each.
x11_kept() {
    local pair
    mkdir -p "$1"
    for pair in "${xkept[@]}"; do
        as_user xclip -o -selection clipboard -t "${pair%%=*}" >"$1/$(echo "${pair%%=*}" | tr / _)" 2>/dev/null || true
    done
}
mkdir -p "$tmp/xkept"
for pair in "${xkept[@]}"; do cp "${pair#*=}" "$tmp/xkept/$(echo "${pair%%=*}" | tr / _)"; done
clipboard_back_as "$tmp/xkept" x11_kept || e2e_fail "the X11 program's clipboard did not come back"
e2e_log "X11 program printed; the X11 program's clipboard came back"

# DIR: every Wayland clipboard type, a file each (an unreadable one holds a word saying so).
# Xwayland may list a type twice (X11's "text/plain" and TEXT both become text/plain): one is kept.
snapshot() {
    local type file
    mkdir -p "$1"
    { as_user timeout 10 wl-paste --list-types || true; } | sort -u >"$1/types"
    while read -r type; do
        file=$1/$(echo "$type" | tr -c 'a-zA-Z0-9.\n-' _)
        as_user timeout 10 wl-paste --no-newline --type "$type" >"$file" || echo unreadable >"$file"
    done <"$1/types"
}
snapshot "$tmp/before"
grep -qx application/x-tapsel-x11 "$tmp/before/types" || e2e_fail "Wayland does not see the X11 clipboard"
as_user swaymsg -q '[app_id="^mousepad$"] focus'
wait_focus 'app_id="^mousepad$"' || e2e_fail "the native mousepad did not come back to the front"
as_user "$helper" keys ctrl+End shift+Up || e2e_fail "the selection could not be made"
sleep 0.5
clear_pdf
as_user swaymsg -q exec 'tapsel --print >>"$HOME/tapsel.log" 2>&1'
text=$(pdf_text 60)
echo "$text" | grep -q 'third charlie line' && ! echo "$text" | grep -q 'alpha' \
    || e2e_fail "the PDF lacks the native last line alone: $text"
clipboard_back_as "$tmp/before" snapshot || e2e_fail "the clipboard Wayland saw did not come back as it was"
e2e_log "native program printed; the clipboard Tapsel held on X11 came back as Wayland saw it"

# A native program whose name says terminal gets no Ctrl+C: what is selected in it (the
# primary selection) prints, and the clipboard comes back.
kill "$NATIVE_PID" 2>/dev/null || true
ln -sf "$(command -v mousepad)" "$bin/fakexterm"
printf 'Primary foxtrot words\nprimary golf words\n' >"$tmp/term.txt"
chmod 644 "$tmp/term.txt"
as_user_bg "$tmp/term.log" env GDK_BACKEND=wayland fakexterm --disable-server "$tmp/term.txt"
NATIVE_PID=$!
PIDS+=("$NATIVE_PID")
wait_focus 'app_id="^fakexterm$"' || e2e_fail "the program named like a terminal did not come to the front"
as_user "$helper" keys ctrl+a || e2e_fail "the selection could not be made"
sleep 0.5
snapshot "$tmp/before-term"
clear_pdf
as_user swaymsg -q exec 'tapsel --print >>"$HOME/tapsel.log" 2>&1'
text=$(pdf_text 60)
echo "$text" | tr -s ' \n' ' ' | grep -q 'Primary foxtrot words primary golf words' \
    || e2e_fail "the PDF lacks the terminal's selection: $text"
clipboard_back_as "$tmp/before-term" snapshot || e2e_fail "the clipboard did not come back after a terminal's print"
e2e_log "a terminal's selection printed from the primary selection; the clipboard came back"

# A native Firefox in front with a styled page all selected, the user's clipboard what Firefox
# copied of it: `tapsel --print` from sway prints it with its styles (the HTML the browser
# offers), and Firefox's clipboard comes back.
if command -v firefox-esr >/dev/null; then
    # DIR: each clipboard type that holds data, a file each. GTK offers X11's SAVE_TARGETS,
    # which is no data, and leaves it (and COMPOUND_TEXT, at times) unanswered.
    browser_clipboard() {
        local type
        mkdir -p "$1"
        { as_user timeout 10 wl-paste --list-types || true; } | { grep -vx SAVE_TARGETS || true; } \
            | sort -u >"$1/types.all"
        : >"$1/types"
        while read -r type; do
            local file=$1/$(echo "$type" | tr -c 'a-zA-Z0-9.\n-' _)
            as_user timeout 2 wl-paste --no-newline --type "$type" >"$file" || true
            if [ -s "$file" ]; then echo "$type" >>"$1/types"; else rm -f "$file"; fi
        done <"$1/types.all"
        rm "$1/types.all"
    }
    profile=$home/firefox
    mkdir -p "$profile"
    cp "$TAPSEL_ROOT/tests/data/styled-page.html" "$tmp/styled-page.html"
    chmod 644 "$tmp/styled-page.html"
    firefox_prefs "$profile"
    chown -R "$user:" "$profile"
    as_user_bg "$tmp/firefox.log" env MOZ_ENABLE_WAYLAND=1 firefox-esr --no-remote \
        -profile "$profile" --new-window "file://$tmp/styled-page.html"
    BROWSER_PID=$!
    PIDS+=("$BROWSER_PID")
    # A native window (xdg_shell), not one through Xwayland.
    e2e_wait 300 focused_is 'shell="xdg_shell" title="^Harbour news"' \
        || e2e_fail "Firefox did not show the page: $(tail -n 5 "$tmp/firefox.log"; as_user swaymsg -t get_tree)"
    sleep 3 # the page laid out, first-run tabs settled
    as_user "$helper" keys ctrl+a || e2e_fail "the selection could not be made"
    sleep 0.5
    # The user's clipboard: the page as Firefox copied it.
    as_user "$helper" keys ctrl+c || e2e_fail "the copy could not be made"
    sleep 0.5
    browser_clipboard "$tmp/firefox-before"
    logged=$(wc -l <"$home/tapsel.log")
    clear_pdf
    as_user swaymsg -q exec 'tapsel --print >>"$HOME/tapsel.log" 2>&1'
    check_styled_print firefox-wayland Harbour ferry 'Harbour news today' \
        'The ferry leaves at nine sharp tomorrow morning.' \
        'Passengers should bring an umbrella and tickets to the pier.' 'First item of the list' \
        'Second item with a timetable link'
    # Firefox's copy during the print looks the same as the clipboard that goes back after it:
    # the print's end is waited for, not seen.
    sleep 1
    clipboard_back_as "$tmp/firefox-before" browser_clipboard \
        || e2e_fail "Firefox's clipboard did not come back as it was"
    # Every type was read in time: none held the others up.
    ! tail -n +"$((logged + 1))" "$home/tapsel.log" | grep -E 'could not be read|was not read' >&2 \
        || e2e_fail "a type of Firefox's clipboard was not read"
    stop_pid "$BROWSER_PID" 50
    e2e_log "native Firefox printed with its heading, red, bold and italic; its clipboard came back"
else
    e2e_log "SKIPPED native Firefox: not installed"
fi

# Tapsel quits while it holds the clipboard it gave back: the clipboard outlives it, served by
# tapsel-keep-clipboard until another program takes it.
snapshot "$tmp/before-quit"
as_user tapsel --quit || e2e_fail "tapsel --quit ended with $?"
e2e_wait 150 bash -c "! ls '$run'/tapsel-*.socket" || e2e_fail "tapsel did not quit"
sleep 1
snapshot "$tmp/after-quit"
diff -r "$tmp/before-quit" "$tmp/after-quit" >&2 || e2e_fail "the clipboard did not outlive Tapsel"
e2e_log "Tapsel quit: its clipboard ($(wc -l <"$tmp/after-quit/types") types) outlived it"

# A quit while the user's clipboard is put aside, its X11 program busy (0.4 s for each answer):
# Tapsel never takes the clipboard, and once it has gone the clipboard reads back as it was.
# sway hands an X11 program's clipboard to Wayland while an X11 window has the focus.
as_user swaymsg -q '[class="^Mousepad$"] focus'
wait_focus 'class="^Mousepad$"' || e2e_fail "the X11 mousepad did not come to the front"
kill "$OFFER_PID" 2>/dev/null || true
as_user_bg "$tmp/slow.log" "$bin/clipboard_owner" --slow 400 "${kept[@]}"
OFFER_PID=$!
PIDS+=("$OFFER_PID")
e2e_wait 100 grep -qx ready "$tmp/slow.log" || e2e_fail "the busy clipboard owner failed"
wayland_sees_owner() { as_user timeout 10 wl-paste --list-types | grep -qx application/x-tapsel-private; }
e2e_wait 100 wayland_sees_owner || e2e_fail "Wayland does not see the busy owner's clipboard"
snapshot "$tmp/before-slow"
as_user swaymsg -q exec 'tapsel >>"$HOME/tapsel.log" 2>&1'
e2e_wait 150 bash -c "ls '$run'/tapsel-*.socket" || e2e_fail "tapsel did not start again"
native_mousepad "$tmp/native.txt" "$tmp/native-slow.log"
logged=$(wc -l <"$home/tapsel.log")
clear_pdf
as_user swaymsg -q exec 'tapsel --print >>"$HOME/tapsel.log" 2>&1'
e2e_wait 50 sh -c "tail -n +$((logged + 1)) '$home/tapsel.log' | grep -q ." || e2e_fail "the print did not start"
sleep 0.6
as_user tapsel --quit || e2e_fail "tapsel --quit ended with $?"
e2e_wait 150 bash -c "! ls '$run'/tapsel-*.socket" || e2e_fail "tapsel did not quit"
no_pdf 2 || e2e_fail "something was printed after the quit"
clipboard_back_as "$tmp/before-slow" snapshot || e2e_fail "a quit during the save cost the clipboard"
e2e_log "a quit during a busy owner's save: the clipboard ($(wc -l <"$tmp/before-slow/types") types) is as it was"

# Pastes of Tapsel's clipboard are written as their readers take them: a reader that takes a
# large type slowly but steadily gets all of it, and readers that stop reading hold up neither
# Tapsel nor the other pastes.
head -c 2000000 /dev/urandom >"$tmp/user.big"
chmod 644 "$tmp/user.big"
kill "$OFFER_PID" 2>/dev/null || true
as_user_bg "$tmp/offer.log" "$helper" offer "${kept[@]}" application/x-tapsel-big="$tmp/user.big"
OFFER_PID=$!
PIDS+=("$OFFER_PID")
e2e_wait 100 grep -qx ready "$tmp/offer.log" || e2e_fail "the clipboard helper failed: $(cat "$tmp/offer.log")"
as_user swaymsg -q exec 'tapsel >>"$HOME/tapsel.log" 2>&1'
e2e_wait 150 bash -c "ls '$run'/tapsel-*.socket" || e2e_fail "tapsel did not start again"
as_user swaymsg -q '[app_id="^mousepad$"] focus'
wait_focus 'app_id="^mousepad$"' || e2e_fail "the native mousepad did not come to the front"
as_user "$helper" keys ctrl+a || e2e_fail "the selection could not be made"
sleep 0.5
clear_pdf
as_user tapsel --print || e2e_fail "tapsel --print ended with $?"
check_session_print 'Wayland native alpha line second bravo line third charlie line'
tapsel_serves_big() {
    as_user timeout 20 wl-paste --no-newline --type application/x-tapsel-big | cmp -s "$tmp/user.big" -
}
e2e_wait 100 tapsel_serves_big || e2e_fail "the large type did not come back"
kill "$OFFER_PID" 2>/dev/null || true # the clipboard is Tapsel's now
stalled=()
for n in 1 2 3; do
    as_user_bg "$tmp/stalled-$n.log" sh -c 'wl-paste --no-newline --type application/x-tapsel-big | sleep 30'
    stalled+=("$!")
    PIDS+=("$!")
done
sleep 1
# 64 KB every 0.2 s: about 6 s for the whole type.
as_user sh -c 'wl-paste --no-newline --type application/x-tapsel-big |
    perl -e "while (read(STDIN, \$b, 65536)) { print \$b; select(undef, undef, undef, 0.2) }"' \
    >"$tmp/slow-paste.bin" &
slow=$!
as_user timeout 5 wl-paste --no-newline --type text/plain >"$tmp/paste.txt" \
    || e2e_fail "a paste waited behind the readers that stopped reading"
cmp -s "$tmp/user.txt" "$tmp/paste.txt" || e2e_fail "the text pasted meanwhile differs"
wait "$slow" || true
cmp -s "$tmp/user.big" "$tmp/slow-paste.bin" \
    || e2e_fail "the slow reader got $(stat -c %s "$tmp/slow-paste.bin") of $(stat -c %s "$tmp/user.big") bytes"
kill "${stalled[@]}" 2>/dev/null || true
e2e_log "pastes: a slow reader got all 2 MB, three stalled readers held nothing up"
as_user tapsel --quit || e2e_fail "tapsel --quit ended with $?"
e2e_wait 150 bash -c "! ls '$run'/tapsel-*.socket" || e2e_fail "tapsel did not quit"

# A clipboard that cannot be put aside whole (a type over the 64 MB limit): Tapsel sends no
# keys and leaves the clipboard alone, and prints what is selected in the native program in
# front (the primary selection) instead. Tapsel starts afresh for it.
head -c $((65 * 1024 * 1024)) /dev/zero >"$tmp/big.bin"
chmod 644 "$tmp/big.bin"
as_user_bg "$tmp/offer-big.log" "$helper" offer text/plain="$TAPSEL_E2E_TMP/user.txt" \
    application/x-big="$tmp/big.bin"
PIDS+=($!)
e2e_wait 100 grep -qx ready "$tmp/offer-big.log" || e2e_fail "the clipboard helper failed: $(cat "$tmp/offer-big.log")"
kill "$NATIVE_PID" 2>/dev/null || true
printf 'Selected hotel words\nselected india words\n' >"$tmp/selected.txt"
chmod 644 "$tmp/selected.txt"
native_mousepad "$tmp/selected.txt" "$tmp/selected.log"
clear_pdf
as_user swaymsg -q exec 'tapsel --print >>"$HOME/tapsel.log" 2>&1'
text=$(pdf_text 90)
echo "$text" | tr -s ' \n' ' ' | grep -q 'Selected hotel words selected india words' \
    || e2e_fail "the PDF lacks the selection: $text"
[ "$(as_user timeout 10 wl-paste --list-types | sort | tr '\n' ' ')" = "application/x-big text/plain " ] \
    || e2e_fail "the clipboard is no longer the helper's: $(as_user timeout 10 wl-paste --list-types)"
as_user timeout 10 wl-paste --no-newline --type text/plain | cmp -s - "$TAPSEL_E2E_TMP/user.txt" \
    || e2e_fail "the clipboard's text changed"
grep -q "larger than" "$home/tapsel.log" || e2e_fail "the type over the limit was not logged"
e2e_log "a clipboard over the size limit left alone; the selection printed without a copy"

# A quit soon after a print starts, the clipboard a native program's that answers at once: the
# compositor carries Tapsel's emptying of it over to X11, which is no newer copy of the user's.
# Once Tapsel has gone the clipboard reads back whole.
for delay in 0.2 0.6; do
    as_user_bg "$tmp/offer-$delay.log" "$helper" offer "${kept[@]}"
    PIDS+=($!)
    e2e_wait 100 grep -qx ready "$tmp/offer-$delay.log" || e2e_fail "the clipboard helper failed"
    ls "$run"/tapsel-*.socket >/dev/null 2>&1 || {
        as_user swaymsg -q exec 'tapsel >>"$HOME/tapsel.log" 2>&1'
        e2e_wait 150 bash -c "ls '$run'/tapsel-*.socket" || e2e_fail "tapsel did not start again"
    }
    wait_focus 'app_id="^mousepad$" title="selected\.txt"' || e2e_fail "the native mousepad lost the focus"
    as_user swaymsg -q exec 'tapsel --print >>"$HOME/tapsel.log" 2>&1'
    sleep "$delay"
    as_user tapsel --quit || e2e_fail "tapsel --quit ended with $?"
    e2e_wait 150 bash -c "! ls '$run'/tapsel-*.socket" || e2e_fail "tapsel did not quit"
    check_wayland_clipboard
    e2e_log "a quit $delay s after a print began: the clipboard read back whole once Tapsel had gone"
done
