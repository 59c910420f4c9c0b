#!/usr/bin/env bash
# carry-forward export/import and the opening balance sheet of the small fixture corporation: the
# CSV equals its golden file, a bad line is refused with its number and changes nothing.
# Set KOEKI_UPDATE_GOLDEN=1 to write the golden file anew (then read the diff).
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 --unit 1:一般会計 --unit 2:特別会計 >/dev/null
sqlite3 "$home/2016/koeki.db" < "$here/fixtures/small_corp/opening.sql"
sqlite3 "$home/koeki.db" "UPDATE headM SET 法人名='公益財団法人みどり会'"

golden="$here/golden/opening_balance_sheet.csv"
"$cli" --home "$home" report opening-balance-sheet --unit 1 --format csv -o "$home/obs.csv"
if [ "${KOEKI_UPDATE_GOLDEN:-}" = 1 ]; then cp "$home/obs.csv" "$golden"; else
  [ -f "$golden" ] || fail "missing golden file $golden"
  diff -u "$golden" "$home/obs.csv" || fail "opening balance sheet differs from its golden file"
fi
"$cli" --home "$home" report opening-balance-sheet --unit 1 --format pdf -o "$home/obs.pdf"
pdftotext -layout "$home/obs.pdf" "$home/obs.txt"
grep -q "開始貸借対照表" "$home/obs.txt" || fail "PDF title"
grep -q "期首残高" "$home/obs.txt" || fail "PDF columns"
"$cli" --home "$home" report --list | grep -q "^opening-balance-sheet	" || fail "report --list names the opening balance sheet"

# Unit 1's balances into unit 2, through the CSV.
"$cli" --home "$home" carry-forward export "$home/cf.csv" --unit 1
iconv -f cp932 -t utf-8 "$home/cf.csv" | sed -n 1p | grep '"コード","補助コード","期首繰越"' >/dev/null || fail "CSV header"
"$cli" --home "$home" carry-forward import "$home/cf.csv" --unit 2 | grep -q "取り込みました" || fail "import"
q() { sqlite3 "$home/2016/koeki.db" "$1"; }
[ "$(q "SELECT 期首繰越 FROM Mkamoku WHERE B_ID=2 AND code='19000'")" = "$(q "SELECT 期首繰越 FROM Mkamoku WHERE B_ID=1 AND code='19000'")" ] \
  || fail "unit 2's totals after the import"

before=$(q "SELECT group_concat(ifnull(期首繰越,''), ',') FROM Mkamoku WHERE B_ID=2")
printf '"コード","補助コード","期首繰越"\r\n"10110","",5\r\n"10120","",abc\r\n' | iconv -f utf-8 -t cp932 > "$home/bad.csv"
if "$cli" --home "$home" carry-forward import "$home/bad.csv" --unit 2 2>"$home/err"; then fail "a bad line was taken"; fi
grep -q "^bad.csv の 3行目: 「期首繰越」" "$home/err" || fail "the message names the file, line and field: $(cat "$home/err")"
[ "$(q "SELECT group_concat(ifnull(期首繰越,''), ',') FROM Mkamoku WHERE B_ID=2")" = "$before" ] || fail "a refused import changed balances"
if "$cli" --home "$home" carry-forward import "$home/cf.csv" --unit 0 2>/dev/null; then fail "unit 0 took an import"; fi
echo "cli carry_forward: ok"
