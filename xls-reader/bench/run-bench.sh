#!/usr/bin/env bash
# Benchmark: writes four large workbooks with xls-make-bench-workbook
#  - mixed: ROWS rows by 20 columns of numbers, shared strings and shared
#    formulas (26.8 MB at 65536 rows),
#  - values: ROWS rows by 20 columns of numbers and shared strings (21 MB),
#  - formulas: ROWS/4 rows of 2 numbers and 8 formulas (5 MB),
#  - formats: ROWS rows by 24 columns of numbers, each column with a number
#    format of its own (dates, times, accounting, percentages, fixed
#    digits; 30 MB),
# then opens each and reads every cell value of its first sheet with
# xls-bench and, when they are installed, with two readers a user could use
# instead (Debian's python3-xlrd; the npm package xlsx, looked for in
# $XLSX_BENCH_DIR/node_modules, default /tmp/xlsxbench); it also imports
# that sheet into a data grid as Tabrix does (xls-import-bench). Prints the
# seconds and the peak memory of each run ($RUNS runs each, default 3).
# Then it opens four workbooks of unusual shape with xls-bench: 20,000 and
# 60,000 sheets of one cell, 3.3 million blank cells in 13,000 rows, 65,535
# page breaks highest row first, and 65,536 merged ranges whose bounds are
# asked row by row, last row first and then first row first; and three
# damaged containers of 4 KB sectors whose directory chain loops (16 KB,
# 24 KB, and 864 KB in 30 streams), each refused with a message.
# Last, it imports crafted workbooks as Tabrix does (xls-import-bench
# --detail): 2,000 formulas sharing 1,000 references into another workbook,
# 20,000 sharing a number in 7,999 parentheses, 65,536 merged ranges A:IV
# one per row, 65,536 copies of A1:IV65536, and one picture each of a
# deflated EMF of a million, and of 100,000, rectangles and of a WMF of a
# million, 65,000 cells each in a font of a name of its own, and a page of
# text as an EMF shown 3,800 x 3,400 pixels; each should import within a
# second and 50 x its size + 64 MiB.
#
#   xls-reader/bench/run-bench.sh [BUILD_DIR] [ROWS]
#   SHAPES_ONLY=1 xls-reader/bench/run-bench.sh [BUILD_DIR]   (the shapes and crafted workbooks alone)
#   CRAFTED_ONLY=1 xls-reader/bench/run-bench.sh [BUILD_DIR]  (the crafted workbooks alone)
set -euo pipefail
build=${1:-build}
rows=${2:-65536}
bin="$build/bin"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-3}

measure() { # label, command...
    local label=$1; shift
    local out
    out=$( { /usr/bin/time -f "%e %M" "$@" > "$work/out.txt"; } 2>&1 | tail -1 )
    printf '%-22s %6.2f s  %7.1f MiB peak  (%s)\n' "$label" "${out% *}" "$(echo "${out#* } / 1024" | bc -l)" \
        "$(tr '\n' ' ' < "$work/out.txt" | cut -c1-60)"
}

cat > "$work/xlrd_read.py" <<'PY'
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
sheet = book.sheet_by_index(0)
cells = 0
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY:
            sheet.cell_value(r, c)
            cells += 1
print("cells", cells)
PY
cat > "$work/xlsx_read.js" <<'JS'
const XLSX = require(process.argv[2] + "/node_modules/xlsx");
const book = XLSX.readFile(process.argv[3]);
const sheet = book.Sheets[book.SheetNames[0]];
const range = XLSX.utils.decode_range(sheet["!ref"]);
let cells = 0;
for (let r = range.s.r; r <= range.e.r; ++r)
    for (let c = range.s.c; c <= range.e.c; ++c) {
        const cell = sheet[XLSX.utils.encode_cell({ r, c })];
        if (cell && cell.v !== undefined) ++cells;
    }
console.log("cells", cells);
JS
xlsx_dir=${XLSX_BENCH_DIR:-/tmp/xlsxbench}

bench_book() { # name, rows, generator options...
    local name=$1 n=$2; shift 2
    local book="$work/$name.xls"
    "$bin/xls-make-bench-workbook" "$@" "$book" "$n"
    echo "== $name: $n rows, $(stat -c %s "$book") bytes"
    for i in $(seq "$runs"); do
        measure "xls-bench (run $i)" "$bin/xls-bench" "$book"
    done
    for i in $(seq "$runs"); do
        measure "import (run $i)" "$bin/xls-import-bench" "$book"
    done
    if /usr/bin/python3 -c 'import xlrd' 2>/dev/null; then
        measure "python3-xlrd" /usr/bin/python3 "$work/xlrd_read.py" "$book"
    else
        echo "python3-xlrd: not installed, skipped"
    fi
    if command -v node > /dev/null && [ -d "$xlsx_dir/node_modules/xlsx" ]; then
        measure "npm xlsx (node)" node "$work/xlsx_read.js" "$xlsx_dir" "$book"
    else
        echo "npm xlsx: not installed in $xlsx_dir, skipped"
    fi
}

bench_shape() { # name, generator option, count, xls-bench options...
    local name=$1 option=$2 n=$3; shift 3
    local book="$work/$name.xls"
    "$bin/xls-make-bench-workbook" "$option" "$book" "$n"
    echo "== $name: $n, $(stat -c %s "$book") bytes"
    for i in $(seq "$runs"); do
        measure "xls-bench (run $i)" "$bin/xls-bench" "$@" "$book"
    done
    grep '^merged' "$work/out.txt" || true
}

bench_damaged() { # name, data sectors
    local name=$1 n=$2
    local book="$work/$name.xls"
    "$bin/xls-make-bench-workbook" --looping-directory "$book" "$n"
    echo "== $name: $(stat -c %s "$book") bytes"
    /usr/bin/time -o "$work/time.txt" -f "%e %M" "$bin/xls-bench" "$book" > /dev/null 2> "$work/out.txt" || true
    local out
    out=$(tail -1 "$work/time.txt")
    printf '%-22s %6.2f s  %7.1f MiB peak  (%s)\n' "xls-bench" "${out% *}" "$(echo "${out#* } / 1024" | bc -l)" \
        "$(head -1 "$work/out.txt")"
}

bench_crafted() { # name, generator option, count
    local name=$1 option=$2 n=$3
    local book="$work/$name.xls"
    "$bin/xls-make-bench-workbook" "$option" "$book" "$n"
    echo "== crafted $name: $(stat -c %s "$book") bytes"
    measure "import (detail)" "$bin/xls-import-bench" "$book" --detail
    grep -E '^(seconds|peak|header|scroll|print)' "$work/out.txt" | sed 's/^/    /'
}

if [ -z "${SHAPES_ONLY:-}" ] && [ -z "${CRAFTED_ONLY:-}" ]; then
    bench_book mixed "$rows"
    bench_book values "$rows" --values
    bench_book formulas $(( (rows + 3) / 4 )) --formulas
    bench_book formats "$rows" --formats
fi
if [ -z "${CRAFTED_ONLY:-}" ]; then
    bench_shape sheets-20000 --sheets 20000
    bench_shape sheets-60000 --sheets 60000
    bench_shape blank-cells --blanks 13000
    bench_shape page-breaks --pagebreaks 65535
    bench_shape merged-ranges --merged 65536 --merged
    bench_damaged looping-directory-16k 1
    bench_damaged looping-directory-24k 3
    bench_damaged looping-directory-30-streams 208
fi
bench_crafted shared-external --shared-external 2000
bench_crafted shared-parentheses --shared-parentheses 20000
bench_crafted merged-rows --merged-rows 65536
bench_crafted merged-sheet --merged-sheet 65536
bench_crafted emf-million --emf-rectangles 1000000
bench_crafted emf-100000 --emf-rectangles 100000
bench_crafted wmf-million --wmf-rectangles 1000000
bench_crafted fonts-65000 --fonts 65000
bench_crafted emf-page --emf-page 80
