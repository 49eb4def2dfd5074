# Shared helpers for the end-to-end scripts; sourced by tests/e2e/e2e_*.sh.
# The runner sets DISPLAY, CUPS_SERVER, TAPSEL_PDF_OUT, TAPSEL_BUILD, TAPSEL_E2E_TMP, TAPSEL_ROOT.

e2e_log() { echo "[$(basename "$0")] $*" >&2; }
e2e_fail() { e2e_log "FAIL: $*"; exit 1; }

# A copy of the build's tapsel in a folder of its own (app; its preferences go beside it), and a
# private runtime folder: RUNTIME, or else the runner's, or else one in the script's folder.
tapsel_copy() { # [RUNTIME]
    app=$TAPSEL_E2E_TMP/app
    mkdir -p "$app"
    cp "$TAPSEL_BUILD/tapsel" "$app/tapsel"
    cp "$TAPSEL_BUILD/tapsel-keep-clipboard" "$app/tapsel-keep-clipboard"
    export XDG_RUNTIME_DIR=${1:-${XDG_RUNTIME_DIR:-$TAPSEL_E2E_TMP/runtime}}
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# Starts the copy tapsel_copy made, its output in the script's folder, and waits for it to
# listen. Sets TAPSEL_PID.
start_tapsel() {
    "$app/tapsel" >"$TAPSEL_E2E_TMP/tapsel.out" 2>"$TAPSEL_E2E_TMP/tapsel.log" &
    TAPSEL_PID=$!
    e2e_wait 100 socket_up || e2e_fail "tapsel did not start"
}

# Ends the Tapsel the script started, if any.
stop_tapsel() {
    if [ -n "${TAPSEL_PID:-}" ]; then
        kill "$TAPSEL_PID" 2>/dev/null || true
        wait "$TAPSEL_PID" 2>/dev/null || true
    fi
}

# A tray host (trayer) in the screen's top right corner, for the Tapsel of start_tapsel; false
# where none is installed. Sets TRAYER_PID.
start_tray() {
    command -v trayer >/dev/null || return 1
    trayer --edge top --align right --widthtype pixel --width 32 --height 32 \
        --transparent false --tint 0x333333 >"$TAPSEL_E2E_TMP/trayer.log" 2>&1 &
    TRAYER_PID=$!
    sleep 2 # the icon docks once the tray has announced itself
}

# Right-clicks the icon in start_tray's tray and waits until Tapsel has built its menu.
open_tray_menu() {
    local width built before
    width=$(xdpyinfo | awk '/dimensions:/ { split($2, d, "x"); print d[1] }')
    built="grep -c 'Tapsel\[[0-9]*\]: Create Dock Tile Menu\$' '$TAPSEL_E2E_TMP/tapsel.log'"
    before=$(sh -c "$built" || true)
    xdotool mousemove $((width - 16)) 16 click 3
    e2e_wait 50 sh -c "[ \$($built) -gt $before ]" || e2e_fail "the tray menu did not open"
    sleep 0.5
}

# Waits for a visible window of the driver (DRIVER_PID) titled exactly TITLE; prints its id.
driver_dialog() { # TITLE
    local id
    for _ in $(seq 450); do
        id=$(xdotool search --onlyvisible --pid "$DRIVER_PID" --name "^$1\$" 2>/dev/null | head -n 1) || true
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Ends a process: asked first, then, after up to TENTHS tenths of a second, killed.
stop_pid() { # PID TENTHS
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || true
    for _ in $(seq "$2"); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null || true
}

# Whether a Tapsel of this user's listens in XDG_RUNTIME_DIR.
socket_up() { compgen -G "$XDG_RUNTIME_DIR/tapsel-$(id -u)-*.socket" >/dev/null; }

# A Firefox profile that opens straight onto its page: no first-run pages, no update, and no
# network (a proxy that answers nothing).
firefox_prefs() { # PROFILE
    cat >"$1/user.js" <<'EOF'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("app.update.auto", false);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
EOF
}

# Waits up to $1 tenths of a second for a command to succeed.
e2e_wait() {
    local tries=$1; shift
    for _ in $(seq "$tries"); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
    return 1
}

# Prints the first window that xdotool search finds with ARGS. xdotool gives up with an X error
# when a window goes away while it walks the tree, so a search that finds nothing is asked again
# a few times before it counts.
find_window() {
    local ids
    for _ in 1 2 3 4 5; do
        ids=$(xdotool search "$@" 2>/dev/null) || ids=
        if [ -n "$ids" ]; then
            printf '%s\n' "$ids" | head -n 1
            return 0
        fi
        sleep 0.1
    done
    return 1
}

# Opens FILE in mousepad, brings it to the front and selects all its text.
# Sets MOUSEPAD_PID and MOUSEPAD_WINDOW.
start_mousepad() {
    local file=$1
    GSETTINGS_BACKEND=memory mousepad --disable-server "$file" >"$TAPSEL_E2E_TMP/mousepad.log" 2>&1 &
    MOUSEPAD_PID=$!
    local name
    # The title holds the file name, or its whole path, as mousepad's settings say.
    name="$(basename "$file") - Mousepad"
    e2e_wait 150 xdotool search --name "(^|/)$name\$" || e2e_fail "mousepad did not open $file"
    MOUSEPAD_WINDOW=$(xdotool search --name "(^|/)$name\$" | head -n 1)
    focus_mousepad
    xdotool key --clearmodifiers ctrl+a
    sleep 0.3
}

focus_mousepad() {
    xdotool windowactivate --sync "$MOUSEPAD_WINDOW" 2>/dev/null || true
    e2e_wait 50 sh -c "[ \"\$(xdotool getactivewindow)\" = \"$MOUSEPAD_WINDOW\" ]" \
        || e2e_fail "mousepad did not come to the front"
}

stop_mousepad() {
    [ -n "${MOUSEPAD_PID:-}" ] && kill "$MOUSEPAD_PID" 2>/dev/null || true
    wait "$MOUSEPAD_PID" 2>/dev/null || true
    MOUSEPAD_PID=
}

# Puts several formats on the clipboard at once, each TYPE=FILE; the owner stays until
# clear_clipboard_owner. Sets CLIPBOARD_OWNER_PID.
set_clipboard() {
    local owner="$TAPSEL_BUILD/tests/clipboard_owner"
    [ -x "$owner" ] || e2e_fail "no clipboard owner at $owner"
    "$owner" "$@" >"$TAPSEL_E2E_TMP/owner.log" 2>&1 &
    CLIPBOARD_OWNER_PID=$!
    local first=${1%%=*}
    # xclip waits for ever on an owner that goes away before it answers (the one before).
    e2e_wait 100 sh -c "timeout 2 xclip -o -selection clipboard -t TARGETS | grep -qx '$first'" \
        || e2e_fail "the clipboard owner did not take the clipboard"
}

# Checks that every TYPE=FILE is on the clipboard byte for byte.
check_clipboard() {
    local pair type file
    for pair in "$@"; do
        type=${pair%%=*}
        file=${pair#*=}
        timeout 20 xclip -o -selection clipboard -t "$type" >"$TAPSEL_E2E_TMP/back.bin" 2>/dev/null \
            || e2e_fail "clipboard format $type is gone"
        cmp -s "$file" "$TAPSEL_E2E_TMP/back.bin" || e2e_fail "clipboard format $type differs"
    done
}

# The user's own clipboard of three formats (text, a picture of COLOR, private bytes), as
# TYPE=FILE pairs in the array formats.
make_user_clipboard() {
    local tmp=$TAPSEL_E2E_TMP
    printf 'The user own clipboard text\nwith two lines' >"$tmp/user.txt"
    convert -size 8x8 "xc:$1" "png:$tmp/user.png"
    head -c 300 /dev/urandom >"$tmp/user.bin"
    formats=("text/plain=$tmp/user.txt" "image/png=$tmp/user.png" "application/x-tapsel-test=$tmp/user.bin")
}

# The driver with ARGS in the background; its output in driver.out and driver.err.
DRIVER_PID=
start_driver() {
    "$TAPSEL_BUILD/tests/tapsel_driver" "$@" >"$TAPSEL_E2E_TMP/driver.out" 2>"$TAPSEL_E2E_TMP/driver.err" &
    DRIVER_PID=$!
}

# Waits until the driver's command has finished ("idle" on its output).
wait_driver_idle() {
    e2e_wait 600 grep -q '^idle' "$TAPSEL_E2E_TMP/driver.out" \
        || { cat "$TAPSEL_E2E_TMP/driver.err" >&2; e2e_fail "the command did not finish"; }
}

stop_driver() {
    [ -n "${DRIVER_PID:-}" ] && { kill "$DRIVER_PID" 2>/dev/null || true; wait "$DRIVER_PID" 2>/dev/null || true; }
    DRIVER_PID=
}

clear_pdf() { rm -f "$TAPSEL_PDF_OUT"; }

# Waits for the print queue to finish and prints the PDF's text.
pdf_text() {
    "$TAPSEL_ROOT/scripts/e2e/cups.sh" wait-pdf "$(dirname "$(dirname "$TAPSEL_PDF_OUT")")" "${1:-60}" >/dev/null \
        || e2e_fail "no PDF was printed"
    pdftotext -layout "$TAPSEL_PDF_OUT" - 2>/dev/null
}

# Types LINE... into mousepad in place of its text, and selects them all.
select_new_text() { # LINE...
    focus_mousepad
    xdotool key --clearmodifiers ctrl+a
    local line
    for line in "$@"; do xdotool type --delay 5 "$line" && xdotool key Return; done
    xdotool key --clearmodifiers ctrl+a
    sleep 0.3
}

# Fails unless the printed PDF holds every LINE.
check_printed() { # LINE...
    local text line
    text=$(pdf_text 90)
    for line in "$@"; do grep -qF -- "$line" <<<"$text" || e2e_fail "'$line' missing from the PDF: $text"; done
}

# True when no job is printing and no PDF came out.
no_pdf() {
    sleep "${1:-3}"
    [ ! -s "$TAPSEL_PDF_OUT" ] && [ -z "$(lpstat -o 2>/dev/null)" ]
}

# A screenshot of the whole screen, as PNG.
screenshot() { import -window root "$1" 2>/dev/null || xwd -root -silent | convert xwd:- "$1"; }

# Height of the first word that is exactly WORD, from pdftotext -bbox.
word_height() { # WORD BBOX_FILE
    awk -v w="$1" '
        /<word / && $0 ~ ">" w "</word>" {
            match($0, /yMin="[0-9.]+"/); ymin = substr($0, RSTART + 6, RLENGTH - 7)
            match($0, /yMax="[0-9.]+"/); ymax = substr($0, RSTART + 6, RLENGTH - 7)
            print ymax - ymin; exit
        }' "$2"
}

# Checks the printed PDF of a styled selection: it holds every LINE (white space squeezed),
# HEADING_WORD is printed clearly larger than BODY_WORD, the page shows red, and bold and
# italic fonts are used. Keeps NAME.pdf and what it measured in $TAPSEL_E2E_TMP.
check_styled_print() { # NAME HEADING_WORD BODY_WORD LINE...
    local name=$1 heading_word=$2 body_word=$3 tmp=$TAPSEL_E2E_TMP text flat line
    shift 3
    text=$(pdf_text 90)
    cp "$TAPSEL_PDF_OUT" "$tmp/$name.pdf"
    flat=$(tr -s ' \n' ' ' <<<"$text")
    e2e_log "$name printed: $flat"
    for line in "$@"; do
        grep -qF -- "$line" <<<"$flat" || e2e_fail "$name: '$line' missing"
    done

    pdftotext -bbox "$tmp/$name.pdf" "$tmp/$name.bbox.html"
    local heading body
    heading=$(word_height "$heading_word" "$tmp/$name.bbox.html")
    body=$(word_height "$body_word" "$tmp/$name.bbox.html")
    [ -n "$heading" ] && [ -n "$body" ] || e2e_fail "$name: words not found in the boxes"
    awk -v h="$heading" -v b="$body" 'BEGIN { exit !(h >= 1.8 * b) }' \
        || e2e_fail "$name: the heading ($heading) is not clearly larger than the body ($body)"
    e2e_log "$name: heading $heading high, body $body"

    pdftoppm -r 60 -f 1 -l 1 -png "$tmp/$name.pdf" "$tmp/$name-page"
    local png red
    png=$(ls "$tmp/$name-page"*.png | head -n 1)
    red=$(convert "$png" -fuzz 30% -fill black +opaque red -fill white -opaque red \
        -format '%[fx:int(mean*w*h+0.5)]' info:)
    [ "$red" -ge 20 ] || e2e_fail "$name: no red on the page ($red red pixels)"
    e2e_log "$name: $red red pixels"

    pdffonts "$tmp/$name.pdf" >"$tmp/$name.fonts"
    grep -qi 'bold' "$tmp/$name.fonts" || e2e_fail "$name: no bold font: $(cat "$tmp/$name.fonts")"
    grep -qiE 'italic|oblique' "$tmp/$name.fonts" \
        || e2e_fail "$name: no italic font: $(cat "$tmp/$name.fonts")"
}

# The browsers start_browser can start that are installed, one a line; a line in the log for
# each that is not.
installed_browsers() {
    command -v chromium >/dev/null && echo chromium || e2e_log "SKIPPED chromium: not installed"
    command -v firefox-esr >/dev/null && echo firefox || e2e_log "SKIPPED firefox: not installed"
}

# PAGE in a fresh BROWSER, all of it selected, printed with Ctrl+Alt+P: the PDF kept as
# $TAPSEL_E2E_TMP/BROWSER.pdf, its text in PRINTED_TEXT. The browser stays open.
print_browser_page() { # chromium|firefox PAGE TITLE
    start_browser "$1" "$TAPSEL_E2E_TMP/profile-$1" "$2" "$3"
    clear_pdf
    xdotool key ctrl+alt+p
    PRINTED_TEXT=$(pdf_text 90)
    cp "$TAPSEL_PDF_OUT" "$TAPSEL_E2E_TMP/$1.pdf"
}

# A browser test's start: Tapsel's copy, and tests/data/NAME copied into the test's folder,
# where PAGE names it. browser_cleanup, as the EXIT trap, stops the browser and Tapsel and
# keeps a screenshot of a failure.
browser_test() { # NAME
    tapsel_copy
    PAGE=$TAPSEL_E2E_TMP/$1
    cp "$TAPSEL_ROOT/tests/data/$1" "$PAGE"
    trap browser_cleanup EXIT
}
browser_cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$TAPSEL_E2E_TMP/failure.png" || true; fi
    stop_browser
    stop_tapsel
}

# The running browser, if any, ends. Sets BROWSER_PID empty.
BROWSER_PID=
stop_browser() {
    if [ -n "$BROWSER_PID" ]; then
        stop_pid "$BROWSER_PID" 50
        wait "$BROWSER_PID" 2>/dev/null || true
    fi
    BROWSER_PID=
}

# A fresh chromium or Firefox ESR in front showing the file PAGE, whose window title begins with
# TITLE, with all its text selected. Sets BROWSER_PID and BROWSER_WINDOW.
start_browser() { # chromium|firefox PROFILE PAGE TITLE
    local which=$1 profile=$2 page=$3 title=$4
    mkdir -p "$profile"
    case "$which" in
    chromium)
        chromium --no-first-run --disable-background-networking --disable-component-update \
            --disable-sync --no-sandbox --no-default-browser-check --password-store=basic \
            --user-data-dir="$profile" --window-size=1000,800 "file://$page" \
            >"$profile.log" 2>&1 &
        ;;
    firefox)
        firefox_prefs "$profile"
        firefox-esr --no-remote -profile "$profile" --new-window "file://$page" \
            >"$profile.log" 2>&1 &
        ;;
    esac
    BROWSER_PID=$!
    e2e_wait 600 xdotool search --onlyvisible --name "^$title" \
        || e2e_fail "$which did not show the page: $(tail -n 5 "$profile.log")"
    sleep 4 # the page laid out, first-run tabs settled
    BROWSER_WINDOW=$(xdotool search --onlyvisible --name "^$title" | head -n 1)
    xdotool windowactivate --sync "$BROWSER_WINDOW" 2>/dev/null || true
    xdotool mousemove --window "$BROWSER_WINDOW" 500 600 click 1
    sleep 0.3
    xdotool key --clearmodifiers ctrl+a
    sleep 0.5
}
