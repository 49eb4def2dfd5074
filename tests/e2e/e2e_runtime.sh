#!/usr/bin/env bash
# Where the single-instance lock and socket live without a usable $XDG_RUNTIME_DIR: a private
# folder tapsel-<uid> of Tapsel's own in the temporary folder, made 0700 and checked. When that
# folder is not the user's alone (open to others, a link, someone else's), Tapsel says so in
# one line and exits with status 1 instead of running without its lock.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP
app=$TAPSEL_BUILD/tapsel
uid=$(id -u)

TAPSEL_PID=
trap '[ -n "$TAPSEL_PID" ] && { kill "$TAPSEL_PID" 2>/dev/null; wait "$TAPSEL_PID" 2>/dev/null; } || true' EXIT

# A usable folder: made private, lock and socket inside, and a second launch finds it.
for runtime in "" "$tmp/open-runtime"; do
    base=$tmp/tmp-ok-${runtime:+open}
    rm -rf "$base"; mkdir -p "$base"
    if [ -n "$runtime" ]; then mkdir -p "$runtime" && chmod 777 "$runtime"; fi
    XDG_RUNTIME_DIR=$runtime TMPDIR=$base "$app" 2>"$tmp/ok.log" &
    TAPSEL_PID=$!
    e2e_wait 100 sh -c "ls '$base/tapsel-$uid/'*.socket" || e2e_fail "no socket in $base/tapsel-$uid ($(cat "$tmp/ok.log"))"
    [ "$(stat -c %a "$base/tapsel-$uid")" = 700 ] || e2e_fail "the private folder is not 0700"
    [ -z "$runtime" ] || [ -z "$(ls -A "$runtime")" ] || e2e_fail "tapsel used a runtime folder open to others"
    XDG_RUNTIME_DIR=$runtime TMPDIR=$base timeout 10 "$app" 2>>"$tmp/ok.log" || e2e_fail "a second launch was not answered"
    xdotool key Escape
    kill "$TAPSEL_PID"; wait "$TAPSEL_PID" || true; TAPSEL_PID=
done
e2e_log "without a usable runtime folder: a private folder of its own"

# Folders that are not the user's alone.
refused() { # NAME, then the command that plants the folder at $1/tapsel-<uid>
    local name=$1 base=$tmp/tmp-$1 rc=0
    shift
    rm -rf "$base"; mkdir -p "$base"
    "$@" "$base/tapsel-$uid"
    XDG_RUNTIME_DIR= TMPDIR=$base timeout 20 "$app" >"$tmp/$name.out" 2>"$tmp/$name.log" || rc=$?
    [ "$rc" = 1 ] || e2e_fail "$name: tapsel exited with $rc, not 1"
    # Tapsel's own lines (Qt may add its own about the missing runtime folder).
    [ "$(grep -c '^Tapsel\[' "$tmp/$name.log")" = 1 ] || e2e_fail "$name: not one line: $(cat "$tmp/$name.log")"
    grep -q "Tapsel cannot start: $base/tapsel-$uid" "$tmp/$name.log" || e2e_fail "$name: $(cat "$tmp/$name.log")"
    e2e_log "$name: $(grep '^Tapsel\[' "$tmp/$name.log")"
}
open_folder() { mkdir -m 777 "$1"; chmod 777 "$1"; }
link_folder() { mkdir -p "$tmp/target"; ln -s "$tmp/target" "$1"; }
plain_file() { : >"$1"; }
refused open-to-others open_folder
refused a-link link_folder
refused a-file plain_file
if [ "$uid" = 0 ] && id nobody >/dev/null 2>&1; then
    someone_elses() { mkdir -m 700 "$1"; chown nobody "$1"; }
    refused someone-elses someone_elses
fi
