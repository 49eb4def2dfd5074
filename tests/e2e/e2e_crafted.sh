#!/usr/bin/env bash
# A page's copy handler puts crafted HTML on the clipboard: a copy event listener in Chromium
# sets the selected text and HTML with one CSS rule repeated 10,000 times and one element
# naming its class 10,000 times. The user's clipboard (text, HTML, a PNG, a private type) is
# set beforehand by another program; Ctrl+Alt+P prints the selection in the crafted rule's
# bold (pdftotext, pdffonts), and the user's clipboard comes back, all 4 types byte for byte.
# Skipped with a line saying so where Chromium is not installed.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

if ! command -v chromium >/dev/null; then
    e2e_log "SKIPPED: chromium is not installed"
    exit 0
fi

tapsel_copy
page=$tmp/crafted-copy.html
cat >"$page" <<'HTML'
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Crafted copy</title></head>
<body>
<p>The ferry leaves at nine sharp tomorrow morning.</p>
<p>Passengers should bring an umbrella and tickets to the pier.</p>
<script>
const rules = '.c { color: #c00000; font-weight: bold; }\n'.repeat(10000);
const classes = Array(10000).fill('c').join(' ');
document.addEventListener('copy', (event) => {
  const text = window.getSelection().toString();
  event.clipboardData.setData('text/plain', text);
  const escaped = text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  event.clipboardData.setData('text/html',
    '<style>' + rules + '</style><div class="' + classes + '">' + escaped + '</div>');
  event.preventDefault();
});
</script>
</body></html>
HTML

cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_browser
    stop_tapsel
    [ -n "${CLIPBOARD_OWNER_PID:-}" ] && kill "$CLIPBOARD_OWNER_PID" 2>/dev/null || true
}
trap cleanup EXIT

make_user_clipboard blue
printf '<b>The user own</b> clipboard' >"$tmp/user.html"
formats+=("text/html=$tmp/user.html")
set_clipboard "${formats[@]}"

start_tapsel
start_browser chromium "$tmp/profile-chromium" "$page" 'Crafted copy'
clear_pdf
xdotool key ctrl+alt+p
check_printed 'The ferry leaves at nine sharp tomorrow morning.' \
    'Passengers should bring an umbrella and tickets to the pier.'
pdffonts "$TAPSEL_PDF_OUT" >"$tmp/fonts"
grep -qi bold "$tmp/fonts" || e2e_fail "the crafted rule's bold is not in the print: $(cat "$tmp/fonts")"

# Every type of the user's clipboard is back byte for byte (Tapsel now serves it).
clipboard_back() {
    local pair
    for pair in "${formats[@]}"; do
        xclip -o -selection clipboard -t "${pair%%=*}" >"$tmp/back.bin" 2>/dev/null || return 1
        cmp -s "${pair#*=}" "$tmp/back.bin" || return 1
    done
}
e2e_wait 300 clipboard_back || check_clipboard "${formats[@]}"
e2e_log "printed in the crafted rule's bold; the user's clipboard is back, ${#formats[@]} of ${#formats[@]} types"
