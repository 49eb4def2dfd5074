#!/usr/bin/env bash
# Tables printed by Tapsel as a user does it: Gnumeric shows tests/data/budget-sheet.gnumeric
# and the range A1:D6 is selected (a long cell in column A, empty cells), then Chromium shows
# tests/data/table-page.html (a web table with a long cell) and all of it is selected;
# Ctrl+Alt+P. In the PDF (pdftotext -bbox) every cell is its own words, at least a space
# after the text before it, and every column's cells start at the same x.
# A program that is not installed is skipped with a line saying so.
set -euo pipefail
. "$TAPSEL_ROOT/tests/e2e/lib.sh"
tmp=$TAPSEL_E2E_TMP

tapsel_copy
cp "$TAPSEL_ROOT/tests/data/budget-sheet.gnumeric" "$TAPSEL_ROOT/tests/data/table-page.html" "$tmp/"

SHEET_PID=
cleanup() {
    local status=$?
    if [ "$status" != 0 ]; then screenshot "$tmp/failure.png" || true; fi
    stop_pid "$SHEET_PID" 50
    stop_browser
    stop_tapsel
}
trap cleanup EXIT

# The x of each cell of each row of ROWS_FILE (cells separated by tabs, as the program's text
# has them), one row a line, "-" for an empty cell; fails where a cell's words are not words of
# their own on one line of the PDF, or where a cell starts less than MIN_GAP points after the
# text before it.
cell_starts() { # BBOX_FILE ROWS_FILE MIN_GAP
    awk -v gap="$3" '
        function attr(name) { match($0, name "=\"[0-9.]+\""); return substr($0, RSTART + length(name) + 2, RLENGTH - length(name) - 3) + 0 }
        FNR == NR {
            if (/<word /) {
                t = $0; sub(/.*">/, "", t); sub(/<\/word>.*/, "", t)
                n++; wt[n] = t; wx[n] = attr("xMin"); wr[n] = attr("xMax"); wy[n] = attr("yMin")
            }
            next
        }
        # The word token on the line at y, its index or 0.
        function on(token, y,    i) {
            for (i = 1; i <= n; i++) if (wt[i] == token && wy[i] > y - 1 && wy[i] < y + 1) return i
            return 0
        }
        {
            cells = split($0, cell, "\t")
            first = ""
            for (c = 1; c <= cells && first == ""; c++) if (cell[c] != "") { split(cell[c], tok, " "); first = tok[1] }
            found = 0
            for (i = 1; i <= n && !found; i++) {
                if (wt[i] != first) continue
                y = wy[i]; found = 1; out = ""; end = -1
                for (c = 1; c <= cells && found; c++) {
                    if (cell[c] == "") { out = out " -"; continue }
                    k = split(cell[c], tok, " ")
                    for (j = 1; j <= k; j++) {
                        w = on(tok[j], y)
                        if (!w) { found = 0; break }
                        if (j == 1) {
                            if (end >= 0 && wx[w] - end < gap) {
                                printf "\"%s\" starts %.2f points after the text before it\n", tok[j], wx[w] - end > "/dev/stderr"
                                exit 1
                            }
                            out = out " " wx[w]
                        }
                        if (j == k) end = wr[w]
                    }
                }
            }
            if (!found) { printf "row \"%s\" is not printed as words of its own\n", $0 > "/dev/stderr"; exit 1 }
            print substr(out, 2)
        }' "$1" "$2"
}

# Fails unless each column of STARTS (cell_starts' output) starts at one x, within a tenth
# of a point.
check_columns() { # NAME STARTS_FILE
    awk '{ for (c = 1; c <= NF; c++) if ($c != "-") {
               if (!(c in x)) x[c] = $c
               else if ($c - x[c] > 0.1 || x[c] - $c > 0.1) { bad = bad " column " c ": " x[c] " and " $c }
           } }
         END { if (bad != "") { print bad > "/dev/stderr"; exit 1 } }' "$2" \
        || e2e_fail "$1: the columns do not line up: $(cat "$2")"
}

# Prints what Tapsel printed of the selection in front, and checks its cells.
print_and_check() { # NAME ROWS_FILE
    local name=$1
    clear_pdf
    xdotool key ctrl+alt+p
    pdf_text 90 >"$tmp/$name.txt"
    cp "$TAPSEL_PDF_OUT" "$tmp/$name.pdf"
    e2e_log "$name printed: $(cat "$tmp/$name.txt")"
    pdftotext -bbox "$tmp/$name.pdf" "$tmp/$name.bbox.html"
    # A space of the 10 pt cells is 3.2 points wide.
    cell_starts "$tmp/$name.bbox.html" "$2" 2.5 >"$tmp/$name.starts" || e2e_fail "$name: cells run together"
    check_columns "$name" "$tmp/$name.starts"
    e2e_log "$name: every column's cells start at one x: $(tr '\n' '|' <"$tmp/$name.starts")"
}

start_tapsel

if command -v gnumeric >/dev/null; then
    # Settings in memory: nothing read from or left in the user's.
    HOME=$tmp GSETTINGS_BACKEND=memory gnumeric --no-splash "$tmp/budget-sheet.gnumeric" \
        >"$tmp/gnumeric.log" 2>&1 &
    SHEET_PID=$!
    e2e_wait 600 xdotool search --onlyvisible --name '^budget-sheet\.gnumeric - Gnumeric$' \
        || e2e_fail "gnumeric did not show the sheet: $(tail -n 5 "$tmp/gnumeric.log")"
    sleep 3 # the sheet drawn
    sheet=$(find_window --onlyvisible --name '^budget-sheet\.gnumeric - Gnumeric$')
    xdotool windowactivate --sync "$sheet" 2>/dev/null || true
    # A1 to D6: the header, four rows and the total.
    xdotool key --clearmodifiers ctrl+Home shift+Right shift+Right shift+Right shift+Down \
        shift+Down shift+Down shift+Down shift+Down
    sleep 0.5
    printf '%s\n' $'Item\tBudget\tAmount\tStatus' \
        $'Harbour wall repairs and painting costs\t1300\t1250.50\tdone' \
        $'Pier lights\t400\t380.00\tdone' $'Ferry fuel\t2500\t2710.25\tover budget' \
        $'Buoys\t\t95.00' $'Total\t4200.00\t4435.75' >"$tmp/sheet.rows"
    print_and_check gnumeric "$tmp/sheet.rows"
    stop_pid "$SHEET_PID" 50
    SHEET_PID=
else
    e2e_log "SKIPPED gnumeric: not installed"
fi

if command -v chromium >/dev/null; then
    start_browser chromium "$tmp/profile-chromium" "$tmp/table-page.html" 'Harbour fares'
    printf '%s\n' $'Boat\tRoute\tFare\tSeats' \
        $'Ferry\tOld town to the lighthouse island and back\t4.50\t120' \
        $'Water taxi\tAnywhere\t12.00\t8' $'Island shuttle\tPier 4\t6.25\t40' \
        $'Night boat\tPier 1\t9.75\t60' >"$tmp/table.rows"
    print_and_check chromium "$tmp/table.rows"
    stop_browser
else
    e2e_log "SKIPPED chromium: not installed"
fi
