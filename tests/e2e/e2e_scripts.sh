#!/usr/bin/env bash
# Text in many scripts, as a user selects it in mousepad: Ctrl+Alt+P to the real Tapsel prints
# every line (accents, Greek, Cyrillic, Hebrew, Arabic, Devanagari, CJK, combining marks), and
# the emoji in colour.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

tapsel_copy
log=$tmp/tapsel.log
: >"$log"

TAPSEL_PID=
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_tapsel
    stop_mousepad
}
trap cleanup EXIT

cat >"$tmp/scripts.txt" <<'TEXT'
Latin: Crème brûlée à Zürich, façade, señor
Greek: Καλημέρα κόσμε
Cyrillic: Съешь же ещё этих булок
Hebrew: שלום עולם
Arabic: مرحبا بالعالم
Devanagari: नमस्ते दुनिया
Chinese: 你好世界
Japanese: こんにちは世界カタカナ
Korean: 안녕하세요 세계
Marks: cafe&#x301; na&#x308;ive
Emoji: coffee ☕ star ⭐ rocket 🚀 end
TEXT
# Combining marks written as such, not as precomposed letters.
sed -i 's/&#x301;/\xcc\x81/; s/&#x308;/\xcc\x88/' "$tmp/scripts.txt"

start_mousepad "$tmp/scripts.txt"
"$app/tapsel" >>"$tmp/tapsel.out" 2>>"$log" &
TAPSEL_PID=$!
e2e_wait 100 sh -c "compgen -G '$XDG_RUNTIME_DIR/tapsel-*.socket' >/dev/null || ls '$XDG_RUNTIME_DIR' | grep -q socket" \
    || e2e_fail "tapsel did not start"
sleep 1
focus_mousepad
clear_pdf
xdotool key ctrl+alt+p
pdf_text >/dev/null
# Ligatures and Arabic presentation forms read back as the letters they stand for.
pdftotext -raw "$TAPSEL_PDF_OUT" - | uconv -x Any-NFKC >"$tmp/printed.txt"
e2e_log "printed: $(tr '\n' '|' <"$tmp/printed.txt")"

# Every line is there: its label, and its letters (pdftotext may give right-to-left and
# reordered Indic text in another order, so letters are checked one by one). The text of a
# PDF keeps no letter of a Devanagari conjunct, so there half the letters will do.
while IFS= read -r line; do
    label=${line%%:*}
    grep -qF -- "$label:" "$tmp/printed.txt" || e2e_fail "the $label line is missing"
    rest=${line#*: }
    found=0 letters=0 missing=
    for ((i = 0; i < ${#rest}; i++)); do
        ch=${rest:i:1}
        case $ch in ' ' | , | $'\xcc\x81' | $'\xcc\x88' | ☕ | ⭐ | 🚀) continue ;; esac
        letters=$((letters + 1))
        if grep -qF -- "$ch" "$tmp/printed.txt"; then found=$((found + 1)); else missing+=$ch; fi
    done
    need=$letters
    [ "$label" = Devanagari ] && need=$((letters / 2))
    [ "$found" -ge "$need" ] || e2e_fail "the $label line lacks '$missing' ($found of $letters letters)"
done <"$tmp/scripts.txt"
grep -qF 'café näive' "$tmp/printed.txt" || e2e_fail "the combining marks are missing"
grep -qF 'coffee' "$tmp/printed.txt" && grep -qF 'rocket' "$tmp/printed.txt" && grep -qF 'end' "$tmp/printed.txt" \
    || e2e_fail "the words around the emoji are missing"

# The emoji in colour: the page holds saturated pixels (the text itself is black).
pdftoppm -r 72 -f 1 -l 1 -png -singlefile "$TAPSEL_PDF_OUT" "$tmp/page"
coloured=$(convert "$tmp/page.png" -colorspace HSL -channel G -separate +channel \
    -threshold 40% -format '%[fx:mean*w*h]' info:)
e2e_log "saturated pixels on the page: $coloured"
[ "${coloured%.*}" -gt 60 ] || e2e_fail "no colour on the page: the emoji did not print in colour"
# ... and only on the emoji's line: everything above it is black on white.
height=$(identify -format '%h' "$tmp/page.png")
emoji_top=$(pdftotext -bbox "$TAPSEL_PDF_OUT" - | sed -n 's/.*yMin="\([0-9.]*\)".*>Emoji:<.*/\1/p' | head -n 1)
[ -n "$emoji_top" ] || e2e_fail "no position for the emoji line"
above=$(convert "$tmp/page.png" -crop "x${emoji_top%.*}+0+0" -colorspace HSL -channel G -separate +channel \
    -threshold 40% -format '%[fx:mean*w*h]' info:)
[ "${above%.*}" -eq 0 ] || e2e_fail "colour above the emoji line ($above pixels of $height rows)"
e2e_log "every script printed, the emoji in colour"

# Print Again in the running Tapsel: the emoji come out as the first print drew them (the first
# job's writing of the colour font into its PDF changes nothing for the next).
cp "$TAPSEL_PDF_OUT" "$tmp/first.pdf"
clear_pdf
"$app/tapsel" --print-again
pdf_text >/dev/null
pdftoppm -r 72 -f 1 -l 1 -png -singlefile "$TAPSEL_PDF_OUT" "$tmp/again"
# The emoji's own word boxes come from the embedded colour font's widths; the text around them
# is what the layout placed.
words() { pdftotext -bbox "$1" - | grep '<word ' | grep -v '>[☕⭐🚀]</word>'; }
[ "$(words "$tmp/first.pdf")" = "$(words "$TAPSEL_PDF_OUT")" ] \
    || e2e_fail "Print Again laid the text out otherwise: $(diff <(words "$tmp/first.pdf") <(words "$TAPSEL_PDF_OUT") | head -n 6)"
differing=$(compare -metric AE "$tmp/page.png" "$tmp/again.png" null: 2>&1 || true)
[ "$differing" = 0 ] || e2e_fail "Print Again drew the page otherwise ($differing pixels differ)"
e2e_log "Print Again: the same words in the same places, the same pixels"
