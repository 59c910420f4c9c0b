#!/usr/bin/env bash
# The trial balance of the small fixture corporation: the CSV of each view equals its golden file;
# the PDF carries the title, the period and the amounts on its pages; the xlsx opens.
# Set KOEKI_UPDATE_GOLDEN=1 to write the golden files anew (then read the diff).
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 --unit 1:一般会計 >/dev/null
sqlite3 "$home/2016/koeki.db" < "$here/fixtures/small_corp/opening.sql"
sqlite3 "$home/koeki.db" "UPDATE headM SET 法人名='公益財団法人みどり会'"
sqlite3 "$home/2016/koeki.db" "UPDATE head SET 職印１='理事長', 職印２='事務局長', 職印３='経理'"
iconv -f utf-8 -t cp932 "$here/fixtures/small_corp/vouchers.csv" > "$home/v.csv"
"$cli" --home "$home" import-vouchers "$home/v.csv" --mode sync >/dev/null

for view in bs pl-previous funds pl-budget; do
  golden="$here/golden/trial_balance_$view.csv"
  "$cli" --home "$home" report trial-balance --unit 1 --view "$view" --format csv -o "$home/$view.csv"
  if [ "${KOEKI_UPDATE_GOLDEN:-}" = 1 ]; then cp "$home/$view.csv" "$golden"; continue; fi
  [ -f "$golden" ] || fail "missing golden file $golden"
  diff -u "$golden" "$home/$view.csv" || fail "trial balance $view differs from its golden file"
done

"$cli" --home "$home" report trial-balance --unit 1 --view bs --sub-accounts --format pdf -o "$home/tb.pdf"
pdftotext -layout "$home/tb.pdf" "$home/tb.txt"
grep -q "試算表（貸借対照表）" "$home/tb.txt" || fail "PDF title"
grep -q "2016年 4月 1日から" "$home/tb.txt" || fail "PDF period"
grep -q "公益財団法人みどり会" "$home/tb.txt" || fail "PDF corporation"
grep -q "3,313,102" "$home/tb.txt" || fail "PDF amounts"
grep -q "現金" "$home/tb.txt" || fail "PDF kanji searchable"
pages=$(pdfinfo "$home/tb.pdf" | awk '/^Pages:/ {print $2}')
[ "$(grep -c "試算表（貸借対照表）" "$home/tb.txt")" = "$pages" ] || fail "title on every page"

"$cli" --home "$home" report trial-balance --unit 1 --view funds --format xlsx -o "$home/tb.xlsx"
unzip -p "$home/tb.xlsx" xl/sharedStrings.xml | grep -q "収支計算書" || fail "xlsx title"
unzip -p "$home/tb.xlsx" xl/worksheets/sheet1.xml | grep -q "<v>944512</v>" || fail "xlsx amount"
"$cli" --home "$home" report --list | grep -q "^trial-balance	" || fail "report --list names the trial balance"
echo "cli trial_balance: ok"
