#!/usr/bin/env bash
# Captures what a program puts on the clipboard after Select All + Copy:
#   tests/data/capture.sh PROGRAM OUT_PREFIX
#     chromium, firefox      styled-page.html in a browser with a fresh profile (another page
#                            of tests/data: CAPTURE_PAGE=code-page.html and its title in
#                            CAPTURE_TITLE='Harbour API guide')
#     libreoffice            office-document.fodt in LibreOffice Writer (a fresh user profile)
#     thunderbird-message    mail-message.eml shown in Thunderbird's message window
#     thunderbird-compose    the same message in the compose window ("Edit as New Message")
#     thunderbird-plain      mail-plain.eml, a plain-text message (*bold*, /italic/, _underline_,
#                            a link, a quote) shown in Thunderbird's message window
#     gnumeric               harbour-sheet.gnumeric in Gnumeric, the range A1:D7 selected
#                            (another sheet of tests/data: CAPTURE_SHEET=budget-sheet.gnumeric
#                            and the range's columns and rows from A1 in CAPTURE_CELLS=4x6)
# writes OUT_PREFIX.txt (text/plain), OUT_PREFIX.html (text/html), OUT_PREFIX.targets (every
# type on offer) and OUT_PREFIX.version; for LibreOffice also OUT_PREFIX.rtf (text/rtf).
# The text is text/plain where offered, else text/plain;charset=utf-8, else UTF8_STRING.
# Runs on the display in $DISPLAY (a private Xvfb with a window manager, e.g.
# eval "$(scripts/e2e/desktop.sh start /tmp/desk)"); no program gets the network.
# Thunderbird is not a test package: `apt-get install thunderbird` to capture it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
out=$2
page="file://$here/${CAPTURE_PAGE:-styled-page.html}"
title=${CAPTURE_TITLE:-Harbour news}
profile=$(mktemp -d /tmp/tapsel-capture.XXXXXX)
# Firefox and Thunderbird: no first-run pages, no reports, a proxy that goes nowhere.
mozilla_prefs() {
    cat <<'EOF'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("app.update.auto", false);
user_pref("mail.provider.suppress_dialog_on_startup", true);
user_pref("mail.shell.checkDefaultClient", false);
user_pref("mailnews.start_page.enabled", false);
user_pref("mail.spotlight.firstRunDone", true);
user_pref("mail.rights.version", 1);
user_pref("app.donation.eoy.version.viewed", 999);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
EOF
}
# The compose window needs an identity; a local account without a server holds it.
thunderbird_identity() {
    cat <<'EOF'
user_pref("mail.accountmanager.accounts", "account1");
user_pref("mail.accountmanager.defaultaccount", "account1");
user_pref("mail.account.account1.server", "server1");
user_pref("mail.account.account1.identities", "id1");
user_pref("mail.server.server1.type", "none");
user_pref("mail.server.server1.hostname", "Local Folders");
user_pref("mail.server.server1.userName", "nobody");
user_pref("mail.server.server1.name", "Local Folders");
user_pref("mail.identity.id1.fullName", "Harbour Office");
user_pref("mail.identity.id1.useremail", "office@example.invalid");
user_pref("mail.identity.id1.compose_html", true);
user_pref("mail.identity.id1.valid", true);
EOF
}
click_at=(400 400)
select=(ctrl+a)
case "$program" in
chromium)
    chromium --no-first-run --disable-background-networking --disable-component-update \
        --disable-sync --no-sandbox --no-default-browser-check --password-store=basic \
        --user-data-dir="$profile" --window-size=1000,800 "$page" >"$profile/log" 2>&1 &
    name="$title - Chromium"
    chromium --version >"$out.version" 2>/dev/null
    ;;
firefox)
    mozilla_prefs >"$profile/user.js"
    firefox-esr --no-remote -profile "$profile" --new-window "$page" >"$profile/log" 2>&1 &
    name=$title
    firefox-esr --version >"$out.version" 2>/dev/null
    ;;
libreoffice)
    # A profile of its own: no first-start dialog, no recovery of other documents.
    cp "$here/office-document.fodt" "$profile/"
    soffice -env:UserInstallation="file://$profile/user" --norestore --nologo --writer \
        "$profile/office-document.fodt" >"$profile/log" 2>&1 &
    name='office-document.fodt - LibreOffice Writer'
    click_at=() # the cursor is at the start of the text already
    soffice --version >"$out.version" 2>/dev/null
    ;;
thunderbird-message | thunderbird-compose | thunderbird-plain)
    mozilla_prefs >"$profile/user.js"
    thunderbird_identity >>"$profile/user.js"
    message=mail-message.eml
    name='^Harbour news - Mozilla Thunderbird'
    if [ "$program" = thunderbird-plain ]; then
        message=mail-plain.eml
        name='^Harbour news in plain text - Mozilla Thunderbird'
    fi
    cp "$here/$message" "$profile/"
    thunderbird --no-remote -profile "$profile" "$profile/$message" >"$profile/log" 2>&1 &
    click_at=(400 600)
    thunderbird --version >"$out.version" 2>/dev/null
    ;;
gnumeric)
    # Settings in memory: nothing read from or left in the user's.
    sheet=${CAPTURE_SHEET:-harbour-sheet.gnumeric}
    cp "$here/$sheet" "$profile/"
    HOME=$profile GSETTINGS_BACKEND=memory gnumeric --no-splash \
        "$profile/$sheet" >"$profile/log" 2>&1 &
    name="^${sheet//./\\.} - Gnumeric\$"
    click_at=()
    # A1 to D7 of the harbour sheet: the header, five rows and the total.
    cells=${CAPTURE_CELLS:-4x7}
    select=(ctrl+Home)
    for _ in $(seq $((${cells%x*} - 1))); do select+=(shift+Right); done
    for _ in $(seq $((${cells#*x} - 1))); do select+=(shift+Down); done
    gnumeric --version 2>/dev/null | sed -n 1p >"$out.version"
    ;;
*) echo "unknown program $program" >&2; exit 2 ;;
esac
pid=$!
stop() {
    local status=$?
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$profile"
    exit "$status"
}
trap stop EXIT
find_window() {
    for _ in $(seq 300); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 && break; sleep 0.1; done
    xdotool search --onlyvisible --name "$1" | head -n 1
}
win=$(find_window "$name")
[ -n "$win" ] || { echo "no $program window" >&2; exit 1; }
sleep 5
xdotool windowactivate --sync "$win"
if [ "$program" = thunderbird-compose ]; then
    xdotool key --clearmodifiers ctrl+e # Message > Edit as New Message
    win=$(find_window '^Write: ')
    [ -n "$win" ] || { echo "no compose window" >&2; exit 1; }
    sleep 3
    xdotool windowactivate --sync "$win"
fi
if [ ${#click_at[@]} -gt 0 ]; then
    xdotool mousemove --window "$win" "${click_at[@]}" click 1
fi
sleep 0.5
xdotool key --clearmodifiers "${select[@]}"
sleep 0.3
xdotool key --clearmodifiers ctrl+c
sleep 1
timeout 10 xclip -o -selection clipboard -t TARGETS >"$out.targets"
# LibreOffice offers its text only as text/plain;charset=utf-8, Gnumeric only as UTF8_STRING.
plain=text/plain
grep -qx text/plain "$out.targets" || plain='text/plain;charset=utf-8'
grep -qxF "$plain" "$out.targets" || plain=UTF8_STRING
timeout 10 xclip -o -selection clipboard -t "$plain" >"$out.txt"
timeout 10 xclip -o -selection clipboard -t text/html >"$out.html"
if grep -qx text/rtf "$out.targets"; then
    timeout 10 xclip -o -selection clipboard -t text/rtf >"$out.rtf"
fi
