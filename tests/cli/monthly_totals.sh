#!/usr/bin/env bash
# report monthly-totals on the small corporation: the last cumulative month of the balance sheet is
# the hand-checked closing balance, the movements add up to the year's change; modes are checked.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 --unit 1:一般会計 >/dev/null
sqlite3 "$home/2016/koeki.db" < "$here/fixtures/small_corp/opening.sql"
iconv -f utf-8 -t cp932 "$here/fixtures/small_corp/vouchers.csv" > "$home/v.csv"
"$cli" --home "$home" import-vouchers "$home/v.csv" --mode sync >/dev/null

"$cli" --home "$home" report monthly-totals --unit 1 --mode cumulative --view bs --format csv | tr -d '\r' > "$home/c.csv"
head -1 "$home/c.csv" | grep -q '^"コード","科　　目"," 16年04月",.*," 17年03月","合　　計"$' || fail "captions"
# 資産合計: the closing balance in March, no total in cumulative mode.
grep -q '^"19000","資産合計",.*,3313102,$' "$home/c.csv" || fail "cumulative total assets: $(grep 19000 "$home/c.csv")"
"$cli" --home "$home" report monthly-totals --unit 1 --mode movement --view bs --format csv | tr -d '\r' > "$home/m.csv"
grep -q '^"19000","資産合計",.*,113102$' "$home/m.csv" || fail "movement total assets: $(grep 19000 "$home/m.csv")"
"$cli" --home "$home" report monthly-totals --unit 1 --mode movement --view funds --format pdf -o "$home/f.pdf"
pdftotext -layout "$home/f.pdf" "$home/f.txt"
grep -q "月別集計(資金収支計算書) 月間増減" "$home/f.txt" || fail "PDF title"
if "$cli" --home "$home" report monthly-totals --unit 1 --mode weekly --format csv 2>/dev/null; then fail "bad mode"; fi
"$cli" --home "$home" report --list | grep -q "^monthly-totals	" || fail "report --list names the monthly totals"
echo "cli monthly_totals: ok"
