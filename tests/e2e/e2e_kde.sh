#!/usr/bin/env bash
# Tapsel on KDE Plasma's Wayland: a headless KWin with Xwayland, the real GlobalShortcuts portal
# (xdg-desktop-portal with xdg-desktop-portal-kde) on the session's own bus, run by the
# unprivileged user e2e_wayland.sh makes.
#  - Tapsel registers its shortcut "Print the selection" with the desktop (Ctrl+Alt+P).
#  - A native mousepad (GDK_BACKEND=wayland) in front with several lines selected, the user's
#    clipboard holding text, HTML, a picture and a private type: Ctrl+Alt+P pressed into KWin
#    reaches Tapsel through the portal; the PDF holds the lines in order, every clipboard type
#    comes back byte for byte and nothing joins them, mousepad keeps the focus and no window
#    of Tapsel's appears. Tapsel's menu entry lets it type into KWin (fake input), so the copy
#    is mousepad's own Ctrl+C.
#    Nothing selected brings Tapsel's message, and the focus back to mousepad after it.
#    `tapsel --print` (a shortcut of the user's own) prints the same way.
#  - An X11 mousepad under Xwayland in front: the shortcut prints its selection.
#  - A program named like a terminal gets no Ctrl+C: what is selected in it prints.
#  - `tapsel --quit`: Tapsel's KWin script is no longer loaded and its files are gone.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
. "$TAPSEL_ROOT/tests/e2e/session.sh"
tmp=$TAPSEL_E2E_TMP

skip_without kwin_wayland
for tool in Xwayland wl-paste mousepad xdotool setpriv dbus-daemon dbus-send dbus-monitor; do
    command -v "$tool" >/dev/null || e2e_fail "$tool is missing (scripts/install-deps.sh test installs it)"
done
portal=/usr/libexec/xdg-desktop-portal
portal_kde=$(ls /usr/libexec/xdg-desktop-portal-kde /usr/lib/*/libexec/xdg-desktop-portal-kde 2>/dev/null | head -n 1 || true)
[ -x "$portal" ] && [ -n "$portal_kde" ] || e2e_fail "xdg-desktop-portal or xdg-desktop-portal-kde is missing"
session_user KWin
mkdir -p "$home/.local/share/applications"
# The installed KWin carries a file capability that a container refuses to run; a copy without
# it, under the same name.
cp /usr/bin/kwin_wayland "$bin/kwin_wayland"
setcap -r "$bin/kwin_wayland" 2>/dev/null || true
helper=$bin/wayland_helper
[ -x "$helper" ] || e2e_fail "no Wayland helper at $helper"

# KWin lets a program type only where its menu entry, by the program's full path, asks so.
entry() { # NAME PATH
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nNoDisplay=true\nX-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n' \
        "$1" "$(readlink -f "$2")" >"$home/.local/share/applications/$1.desktop"
}
entry tapsel-test "$bin/tapsel"
entry tapsel-helper "$helper"
chown -R "$user:" "$home" "$run"
chmod 700 "$run"

bus=unix:path=$run/bus
WAYLAND=
XDISPLAY=
session_vars() {
    vars=(WAYLAND_DISPLAY="$WAYLAND" DISPLAY="$XDISPLAY" XDG_CURRENT_DESKTOP=KDE
        XDG_SESSION_TYPE=wayland KDE_FULL_SESSION=true KDE_SESSION_VERSION=5)
}

BUS_PID=$(as_user dbus-daemon --session --fork --address="$bus" --print-pid) || e2e_fail "no session bus"
as_user_bg "$tmp/kwin.log" kwin_wayland --virtual --xwayland --width 1024 --height 768
COMPOSITOR_PID=$!
e2e_wait 200 sh -c "ls '$run'/wayland-*[0-9]" || e2e_fail "KWin did not start: $(tail -n 5 "$tmp/kwin.log")"
WAYLAND=$(basename "$(ls "$run"/wayland-*[0-9] | head -n 1)")
xwayland_display() { ps -o args= --ppid "$COMPOSITOR_PID" | awk '$1 ~ /Xwayland$/ { print $2; exit }'; }
e2e_wait 200 sh -c "ps -o args= --ppid $COMPOSITOR_PID | grep -q Xwayland" || e2e_fail "KWin runs no Xwayland"
XDISPLAY=$(xwayland_display)
e2e_log "$("$bin/kwin_wayland" --version 2>/dev/null || true) on $WAYLAND, Xwayland on $XDISPLAY"

# The desktop's portals on the session's bus.
as_user_bg "$tmp/portal-kde.log" "$portal_kde"
PIDS+=($!)
e2e_wait 100 as_user dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.GetNameOwner string:org.freedesktop.impl.portal.desktop.kde \
    || e2e_fail "xdg-desktop-portal-kde did not start: $(cat "$tmp/portal-kde.log")"
as_user_bg "$tmp/portal.log" "$portal" -r
PIDS+=($!)
e2e_wait 100 as_user dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
    /org/freedesktop/portal/desktop org.freedesktop.DBus.Properties.Get \
    string:org.freedesktop.portal.GlobalShortcuts string:version \
    || e2e_fail "the portal offers no GlobalShortcuts: $(cat "$tmp/portal.log")"

# KWin's word on its windows, through a script of its own that calls a name nobody owns while
# dbus-monitor listens: "class|class...", the active one first.
cat >"$tmp/windows.js" <<'EOF'
var w = workspace.activeClient, all = workspace.clientList(), names = [];
for (var i = 0; i < all.length; ++i) names.push(String(all[i].resourceClass));
callDBus("org.example.TapselTest", "/Windows", "org.example.TapselTest", "Windows",
         (w ? String(w.resourceClass) : "") + "|" + names.join(" "));
EOF
chmod 644 "$tmp/windows.js"
windows() {
    local id out
    as_user timeout 5 dbus-monitor --session "interface='org.example.TapselTest'" >"$tmp/monitor.log" 2>&1 &
    local monitor=$!
    sleep 0.3
    id=$(as_user dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
        org.kde.kwin.Scripting.loadScript string:"$tmp/windows.js" string:"tapsel-test-$RANDOM" \
        | awk '/int32/ { print $2 }')
    as_user dbus-send --session --print-reply --dest=org.kde.KWin "/$id" org.kde.kwin.Script.run >/dev/null
    for _ in $(seq 30); do grep -q '|' "$tmp/monitor.log" && break; sleep 0.1; done
    as_user dbus-send --session --print-reply --dest=org.kde.KWin "/$id" org.kde.kwin.Script.stop >/dev/null 2>&1 || true
    kill "$monitor" 2>/dev/null || true
    wait "$monitor" 2>/dev/null || true
    grep -o '"[^"]*|[^"]*"' "$tmp/monitor.log" | tr -d '"' | head -n 1
}
active_is() { [ "$(windows | cut -d'|' -f1)" = "$1" ]; }

# The user's clipboard: four types at once, one of them private and binary.
user_clipboard_files
as_user_bg "$tmp/offer.log" "$helper" offer "${kept[@]}"
PIDS+=($!)
e2e_wait 100 grep -qx ready "$tmp/offer.log" || e2e_fail "the clipboard helper failed: $(cat "$tmp/offer.log")"

# Tapsel, started as the desktop starts it; its shortcut appears among the desktop's.
as_user_bg "$tmp/tapsel.log" tapsel
TAPSEL_PID=$!
PIDS+=("$TAPSEL_PID")
e2e_wait 150 sh -c "setpriv --reuid=$user --regid=$user --init-groups env DBUS_SESSION_BUS_ADDRESS=$bus \
    dbus-send --session --print-reply --dest=org.kde.kglobalaccel /kglobalaccel \
    org.kde.KGlobalAccel.allComponents | grep -q '/component/Tapsel'" \
    || e2e_fail "Tapsel's shortcut is not among the desktop's: $(cat "$tmp/tapsel.log" "$tmp/portal-kde.log")"
shortcut=$(as_user dbus-send --session --print-reply --dest=org.kde.kglobalaccel /component/Tapsel \
    org.kde.kglobalaccel.Component.allShortcutInfos)
grep -q '"Print the selection"' <<<"$shortcut" || e2e_fail "the shortcut is not \"Print the selection\": $shortcut"
grep -q "Wayland session (KDE): the desktop's shortcut \"Print the selection\"" "$tmp/tapsel.log" \
    || e2e_fail "no start line: $(cat "$tmp/tapsel.log")"
grep -q "PRIMARY" "$tmp/tapsel.log" && e2e_fail "Tapsel cannot type into KWin: $(cat "$tmp/tapsel.log")"
e2e_log "the shortcut \"Print the selection\" is the desktop's"

# A native mousepad in front with three lines selected.
printf 'Plasma native alpha line\nsecond bravo line\nthird charlie line\n' >"$tmp/native.txt"
chmod 644 "$tmp/native.txt"
as_user_bg "$tmp/native.log" env GDK_BACKEND=wayland mousepad --disable-server "$tmp/native.txt"
NATIVE_PID=$!
PIDS+=($NATIVE_PID)
e2e_wait 150 active_is mousepad || e2e_fail "the native mousepad did not come to the front: $(windows)"
sleep 1
as_user "$helper" keys ctrl+a || e2e_fail "the selection could not be made"
sleep 0.5

# Ctrl+Alt+P into KWin prints WORDS (and not UNSELECTED, when given); the rest is as it was.
shortcut_print() {
    clear_pdf
    as_user "$helper" keys ctrl+alt+p || e2e_fail "Ctrl+Alt+P could not be pressed"
    check_session_print "$1" "${2:-}"
    check_wayland_clipboard
    local now
    now=$(windows)
    [ "${now%%|*}" = "$3" ] || e2e_fail "$3 lost the focus: $now"
    [ "${now#*|}" = "$3" ] || e2e_fail "a window besides $3's appeared: $now"
}

shortcut_print 'Plasma native alpha line second bravo line third charlie line' '' mousepad
e2e_log "the portal's shortcut printed a native program's selection; clipboard and focus kept"

# Another selection (the same one twice is refused): the first two lines.
as_user "$helper" keys ctrl+home shift+down shift+down || e2e_fail "the selection could not be made"
sleep 0.5
shortcut_print 'Plasma native alpha line second bravo line' charlie mousepad
e2e_log "a second selection printed"

# Nothing selected: Tapsel says so in a window of its own; once that is closed, the focus is
# mousepad's again.
as_user "$helper" keys ctrl+home || e2e_fail "the selection could not be undone"
sleep 0.5
clear_pdf
as_user "$helper" keys ctrl+alt+p || e2e_fail "Ctrl+Alt+P could not be pressed"
for _ in $(seq 60); do now=$(windows); [ "${now%%|*}" != mousepad ] && [ -n "${now%%|*}" ] && break; sleep 0.2; done
[ "${now%%|*}" != mousepad ] || e2e_fail "no message came for an empty selection: $now"
as_user "$helper" keys Return || e2e_fail "Return could not be pressed"
e2e_wait 100 active_is mousepad || e2e_fail "the focus did not come back to mousepad: $(windows)"
[ "$(windows)" = "mousepad|mousepad" ] || e2e_fail "Tapsel's message stayed: $(windows)"
no_pdf 1 || e2e_fail "something printed without a selection"
check_wayland_clipboard
e2e_log "nothing selected: a message, then the focus back on mousepad"

# `tapsel --print`, as a shortcut of the user's own would run it, to the running Tapsel.
as_user "$helper" keys ctrl+end shift+up || e2e_fail "the selection could not be made"
sleep 0.5
clear_pdf
as_user tapsel --print >>"$tmp/print.log" 2>&1 || e2e_fail "tapsel --print failed: $(cat "$tmp/print.log")"
text=$(pdf_text 60)
echo "$text" | grep -q 'third charlie line' && ! echo "$text" | grep -q 'alpha' \
    || e2e_fail "the PDF lacks the last line alone: $text"
check_wayland_clipboard
[ "$(windows)" = "mousepad|mousepad" ] || e2e_fail "the windows changed: $(windows)"
e2e_log "tapsel --print printed a native program's selection"

# An X11 mousepad under Xwayland in front: the shortcut copies there with X11's own keys.
printf 'Xwayland delta words\nlast echo words\n' >"$tmp/x11.txt"
chmod 644 "$tmp/x11.txt"
as_user_bg "$tmp/x11.log" env GDK_BACKEND=x11 mousepad --disable-server "$tmp/x11.txt"
X11_PID=$!
PIDS+=($X11_PID)
e2e_wait 150 as_user xdotool search --class Mousepad \
    || e2e_fail "the X11 mousepad did not open"
sleep 1
as_user xdotool key --clearmodifiers ctrl+a
sleep 0.3
x11_window=$(as_user xdotool getactivewindow 2>/dev/null || true)
[ -n "$x11_window" ] || e2e_fail "no X11 window has the focus: $(windows)"
clear_pdf
as_user "$helper" keys ctrl+alt+p || e2e_fail "Ctrl+Alt+P could not be pressed"
text=$(pdf_text 60)
echo "$text" | tr -s ' \n' ' ' | grep -q 'Xwayland delta words last echo words' \
    || e2e_fail "the PDF lacks the X11 program's selection: $text"
check_wayland_clipboard
[ "$(as_user xdotool getactivewindow 2>/dev/null)" = "$x11_window" ] || e2e_fail "the X11 mousepad lost the focus"
e2e_log "an X11 program under Xwayland printed through the shortcut; the clipboard came back"
kill "$X11_PID" 2>/dev/null || true

# A native program whose name says terminal gets no Ctrl+C: what is selected in it prints.
kill "$NATIVE_PID" 2>/dev/null || true
ln -sf "$(command -v mousepad)" "$bin/fakexterm"
printf 'Primary foxtrot words\nprimary golf words\n' >"$tmp/term.txt"
chmod 644 "$tmp/term.txt"
as_user_bg "$tmp/term.log" env GDK_BACKEND=wayland fakexterm --disable-server "$tmp/term.txt"
PIDS+=($!)
e2e_wait 150 active_is fakexterm || e2e_fail "the program named like a terminal did not come to the front: $(windows)"
sleep 1
as_user "$helper" keys ctrl+a || e2e_fail "the selection could not be made"
sleep 0.5
shortcut_print 'Primary foxtrot words primary golf words' '' fakexterm
e2e_log "a terminal's selection printed from the primary selection; the clipboard came back"

# Tapsel quits: its script no longer runs in KWin, and the files KWin read it from are gone.
# Qt writes them unnamed and links them into /tmp: Tapsel's own are those it holds open.
scripts=$(for fd in /proc/"$TAPSEL_PID"/fd/*; do
    find /tmp -maxdepth 1 -name 'tapsel-kwin-*.js' -inum "$(stat -L -c %i "$fd")" 2>/dev/null
done | sort -u)
[ -n "$scripts" ] || e2e_fail "Tapsel holds no file of a KWin script"
as_user tapsel --quit || e2e_fail "tapsel --quit ended with $?"
e2e_wait 150 sh -c "! kill -0 $TAPSEL_PID" || e2e_fail "tapsel did not quit"
loaded=$(as_user dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.isScriptLoaded string:tapsel-front)
grep -q 'boolean false' <<<"$loaded" || e2e_fail "Tapsel's KWin script is still loaded: $loaded"
for file in $scripts; do [ ! -e "$file" ] || e2e_fail "$file stayed after the quit"; done
e2e_log "Tapsel quit: its KWin script unloaded, its $(wc -l <<<"$scripts") script file(s) removed"
