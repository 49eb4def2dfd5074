# Shared by the scripts that run a Wayland compositor (sway, KWin, mutter) as the unprivileged
# user the compositors need (they refuse root); sourced after lib.sh.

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
    for program in tapsel tests/wayland_helper tests/clipboard_owner tests/mutter_remote tests/fake_portal; do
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

# Through data-control (wl-paste): the Wayland clipboard holds exactly the kept types, each
# byte for byte. Needs the script's as_user.
check_wayland_clipboard() {
    local pair type file listed
    listed=$(as_user timeout 10 wl-paste --list-types | sort)
    [ "$listed" = "$(printf '%s\n' "${kept[@]%%=*}" | sort)" ] \
        || e2e_fail "the clipboard's types differ: $(echo "$listed" | tr '\n' ' ')"
    for pair in "${kept[@]}"; do
        type=${pair%%=*}
        file=${pair#*=}
        as_user timeout 10 wl-paste --no-newline --type "$type" >"$TAPSEL_E2E_TMP/back.bin" || e2e_fail "$type is gone"
        cmp -s "$file" "$TAPSEL_E2E_TMP/back.bin" || e2e_fail "clipboard type $type differs"
    done
}
