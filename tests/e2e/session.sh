# Shared by the scripts that run a Wayland compositor (sway, KWin, mutter) as the unprivileged
# user the compositors need (they refuse root); sourced after lib.sh. A script defines
# session_vars (the session's own variables for what runs in it, set in the array vars) and,
# where its compositor wants a word before it is stopped, session_bye.

PIDS=()         # what the script started; ended at exit
COMPOSITOR_PID= # stopped after them
BUS_PID=        # the session's bus, last

session_cleanup() {
    local pid
    for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
    if [ -n "$COMPOSITOR_PID" ]; then
        if declare -F session_bye >/dev/null; then session_bye >/dev/null 2>&1 || true; fi
        stop_pid "$COMPOSITOR_PID" 100
    fi
    if [ -n "$BUS_PID" ]; then kill "$BUS_PID" 2>/dev/null || true; fi
}
trap session_cleanup EXIT

# The command line that runs what follows it as the user, in the session (once it runs).
user_command() {
    local vars=()
    session_vars
    cmd=(setpriv --reuid="$user" --regid="$user" --init-groups env -i HOME="$home"
        PATH="$bin:/usr/bin:/bin" XDG_RUNTIME_DIR="$run" CUPS_SERVER="$CUPS_SERVER"
        DBUS_SESSION_BUS_ADDRESS="$bus" GSETTINGS_BACKEND=memory NO_AT_BRIDGE=1 "${vars[@]}")
}
# As the user, in the session: COMMAND...
as_user() {
    local cmd
    user_command
    "${cmd[@]}" "$@"
}
# The same in the background, output to LOG; its pid (the program's own) in $!.
as_user_bg() { # LOG COMMAND...
    local log=$1 cmd
    shift
    user_command
    "${cmd[@]}" "$@" >"$log" 2>&1 &
}

# The printed PDF holds WORDS in order, and not UNSELECTED (when given). Sets text.
check_session_print() { # WORDS [UNSELECTED]
    text=$(pdf_text 60)
    echo "$text" | tr -s ' \n' ' ' | grep -q "$1" || e2e_fail "the PDF lacks the selection in order: $text"
    if [ -n "${2:-}" ] && echo "$text" | grep -q "$2"; then e2e_fail "the PDF holds $2"; fi
}

# Skips the script when one of the tools is missing.
skip_without() { # TOOL...
    local tool
    for tool; do
        command -v "$tool" >/dev/null || {
            e2e_log "SKIP: $tool is not installed (scripts/install-deps.sh test installs it)"
            exit 0
        }
    done
}

# Makes the user and the folders it owns under the script's own: sets user, home, run and bin
# (bin holding copies of the build's tapsel and test programs).
session_user() { # WHAT_RUNS_AS_IT
    user=tapseltest
    [ "$(id -u)" = 0 ] || e2e_fail "run as root: the test makes the user $1 runs as"
    id "$user" >/dev/null 2>&1 || useradd --create-home --shell /bin/bash "$user"
    home=$TAPSEL_E2E_TMP/home
    run=$TAPSEL_E2E_TMP/run
    bin=$TAPSEL_E2E_TMP/bin
    mkdir -p "$home" "$run" "$bin"
    chmod 755 "$TAPSEL_E2E_TMP" "$bin"
    chown "$user:" "$home" "$run"
    chmod 700 "$run"
    # Copies, not links: the build may sit in a folder the user cannot enter (root's home).
    local program
    for program in tapsel tapsel-keep-clipboard tests/wayland_helper tests/clipboard_owner tests/mutter_remote tests/fake_portal; do
        [ -x "$TAPSEL_BUILD/$program" ] && cp "$TAPSEL_BUILD/$program" "$bin/"
    done
    setpriv --reuid="$user" --regid="$user" --init-groups test -x "$bin/tapsel" \
        || e2e_fail "$user cannot run $bin/tapsel (a folder on the way is closed to others)"
}

# The user's clipboard: four types at once, one of them private and binary. Writes the files
# and sets kept to the TYPE=FILE pairs.
user_clipboard_files() {
    printf 'The user kept this.\nTwo lines.\n' >"$TAPSEL_E2E_TMP/user.txt"
    printf '<p>The user <b>kept</b> this.</p>' >"$TAPSEL_E2E_TMP/user.html"
    convert -size 7x5 xc:'#3366cc' "$TAPSEL_E2E_TMP/user.png"
    printf 'private\000bytes\377\001end' >"$TAPSEL_E2E_TMP/user.bin"
    chmod 644 "$TAPSEL_E2E_TMP"/user.*
    kept=(text/plain="$TAPSEL_E2E_TMP/user.txt" text/html="$TAPSEL_E2E_TMP/user.html"
          image/png="$TAPSEL_E2E_TMP/user.png" application/x-tapsel-private="$TAPSEL_E2E_TMP/user.bin")
}

# Waits up to about 5 s until SNAPSHOT (a command that writes a picture of the clipboard into
# the folder it is given) sees the clipboard as DIR holds it, taken by SNAPSHOT before the print.
clipboard_back_as() { # DIR SNAPSHOT...
    local dir=$1
    shift
    for _ in $(seq 10); do
        rm -rf "$dir.now"
        "$@" "$dir.now"
        diff -r "$dir" "$dir.now" >/dev/null 2>&1 && return 0
        sleep 0.5
    done
    diff -r "$dir" "$dir.now" >&2
    return 1
}

# Through data-control (wl-paste): the Wayland clipboard holds exactly the kept types, each
# byte for byte; the clipboard goes back after the print, so this waits up to 5 s for it.
check_wayland_clipboard() {
    e2e_wait 50 wayland_clipboard_kept || { wayland_clipboard_kept || true; e2e_fail "$why"; }
}
wayland_clipboard_kept() { # sets why when not
    local pair type file listed
    listed=$(as_user timeout 10 wl-paste --list-types | sort)
    if [ "$listed" != "$(printf '%s\n' "${kept[@]%%=*}" | sort)" ]; then
        why="the clipboard's types differ: $(echo "$listed" | tr '\n' ' ')"
        return 1
    fi
    for pair in "${kept[@]}"; do
        type=${pair%%=*}
        file=${pair#*=}
        as_user timeout 10 wl-paste --no-newline --type "$type" >"$TAPSEL_E2E_TMP/back.bin" \
            || { why="$type is gone"; return 1; }
        cmp -s "$file" "$TAPSEL_E2E_TMP/back.bin" || { why="clipboard type $type differs"; return 1; }
    done
}
