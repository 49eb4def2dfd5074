#!/usr/bin/env bash
# The hot key as a desktop's global shortcut: a session that says it is Wayland (as KDE Plasma's
# does) with a GlobalShortcuts portal on its bus (here a stand-in that speaks the portal's
# interface). Tapsel binds one shortcut, "Print the selection" with Ctrl+Alt+P preferred, grabs
# no key itself, and the shortcut's activation prints mousepad's selection and gives the
# clipboard back. A portal that binds the shortcuts CreateSession brings (Plasma 5.27) gets them
# there, and Tapsel opens none of its settings.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

command -v dbus-daemon >/dev/null && command -v dbus-send >/dev/null \
    || { e2e_log "SKIP: no dbus-daemon (scripts/install-deps.sh test installs it)"; exit 0; }
portal=$TAPSEL_BUILD/tests/fake_portal
[ -x "$portal" ] || e2e_fail "no stand-in portal at $portal"

tapsel_copy "$tmp/runtime"
export DBUS_SESSION_BUS_ADDRESS=unix:path=$tmp/bus

BUS_PID=
PORTAL_PID=
TAPSEL_PID=
cleanup() {
    local pid
    for pid in "$TAPSEL_PID" "$PORTAL_PID" "${CLIPBOARD_OWNER_PID:-}" "$BUS_PID"; do
        if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
    done
    stop_mousepad
}
trap cleanup EXIT

BUS_PID=$(dbus-daemon --session --fork --address="$DBUS_SESSION_BUS_ADDRESS" --print-pid)
"$portal" >"$tmp/portal.log" 2>&1 &
PORTAL_PID=$!
e2e_wait 100 grep -qx ready "$tmp/portal.log" || e2e_fail "the portal did not start: $(cat "$tmp/portal.log")"

printf 'Shortcut memo opening line\nshortcut memo last line\n' >"$tmp/selection.txt"
printf 'The user own clipboard' >"$tmp/user.txt"
convert -size 8x8 xc:green "png:$tmp/user.png"
formats=("text/plain=$tmp/user.txt" "image/png=$tmp/user.png")
start_mousepad "$tmp/selection.txt"

XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE "$app/tapsel" >"$tmp/tapsel.out" 2>"$tmp/tapsel.log" &
TAPSEL_PID=$!
e2e_wait 100 grep -q '^bound print-selection Print the selection CTRL+ALT+p$' "$tmp/portal.log" \
    || e2e_fail "no shortcut was bound: $(cat "$tmp/portal.log") / $(cat "$tmp/tapsel.log")"
grep -q 'Wayland session (KDE): the desktop.s shortcut "Print the selection"' "$tmp/tapsel.log" \
    || e2e_fail "the start line does not name the shortcut: $(cat "$tmp/tapsel.log")"
grep -q 'taken by another program\|cannot be grabbed' "$tmp/tapsel.log" \
    && e2e_fail "a hot-key complaint: $(cat "$tmp/tapsel.log")"

# The desktop owns the keys: Tapsel grabs none of its own.
set_clipboard "${formats[@]}"
focus_mousepad
clear_pdf
xdotool key ctrl+alt+p
no_pdf 3 || e2e_fail "Ctrl+Alt+P printed through a grab of Tapsel's own"

focus_mousepad
dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
    /org/freedesktop/portal/desktop org.freedesktop.impl.Test.Activate string:print-selection >/dev/null
text=$(pdf_text)
echo "$text" | tr -s ' \n' ' ' | grep -q 'Shortcut memo opening line shortcut memo last line' \
    || e2e_fail "the PDF lacks the selection: $text"
check_clipboard "${formats[@]}"
e2e_log "the portal's shortcut printed the selection; the clipboard came back"
grep -qx 'session Tapsel' "$tmp/portal.log" || e2e_fail "the session's token is not Tapsel's own: $(cat "$tmp/portal.log")"

# Plasma 5.27's portal binds what CreateSession brings and names the shortcut's group in its
# settings after the session's token; its BindShortcuts only opens those settings. Tapsel,
# started again, binds through the session, opens no settings, and its shortcut prints.
kill "$TAPSEL_PID" "$PORTAL_PID" 2>/dev/null || true
wait "$TAPSEL_PID" "$PORTAL_PID" 2>/dev/null || true
"$portal" --plasma5 >"$tmp/portal5.log" 2>&1 &
PORTAL_PID=$!
e2e_wait 100 grep -qx ready "$tmp/portal5.log" || e2e_fail "the portal did not start: $(cat "$tmp/portal5.log")"
XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE "$app/tapsel" >"$tmp/tapsel.out" 2>"$tmp/tapsel5.log" &
TAPSEL_PID=$!
e2e_wait 100 grep -q '^bound print-selection Print the selection CTRL+ALT+p$' "$tmp/portal5.log" \
    || e2e_fail "no shortcut was bound with the session: $(cat "$tmp/portal5.log") / $(cat "$tmp/tapsel5.log")"
grep -qx 'session Tapsel' "$tmp/portal5.log" || e2e_fail "the session's token changed: $(cat "$tmp/portal5.log")"
select_new_text 'Plasma seven opening words' 'plasma seven closing words'
# The clipboard Tapsel held went with it.
kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
set_clipboard "${formats[@]}"
focus_mousepad
clear_pdf
dbus-send --session --print-reply --dest=org.freedesktop.portal.Desktop \
    /org/freedesktop/portal/desktop org.freedesktop.impl.Test.Activate string:print-selection >/dev/null
check_printed 'Plasma seven opening words' 'plasma seven closing words'
check_clipboard "${formats[@]}"
grep -q 'settings opened' "$tmp/portal5.log" && e2e_fail "Tapsel opened the desktop's shortcut settings"
e2e_log "a portal that binds with the session: bound once, no settings opened, the shortcut printed"
