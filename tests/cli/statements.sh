#!/usr/bin/env bash
# The financial statements and the property inventory of the small fixture corporation: the CSV of
# each statement and layout equals its golden file; one page of each PDF carries its title, period
# and figures (△ for negatives); the balance sheet prints the unit's footnotes, wrapped, not cut.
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
# The budget history and a line note of the fund statement's layouts B and D.
sqlite3 "$home/2016/koeki.db" "UPDATE Mkamoku2 SET 当初予算=650000, 補正額１=50000, 注記='4月一括納入' WHERE B_ID=1 AND code='40410'"
sqlite3 "$home/koeki.db" "UPDATE headM SET 法人名='公益財団法人みどり会'"
sqlite3 "$home/2016/koeki.db" "UPDATE head SET 職印１='理事長', 職印２='事務局長', 職印３='経理'"
iconv -f utf-8 -t cp932 "$here/fixtures/small_corp/vouchers.csv" > "$home/v.csv"
"$cli" --home "$home" import-vouchers "$home/v.csv" --mode sync >/dev/null

check() { # name golden-suffix args...
  local name="$1" suffix="$2"; shift 2
  local golden="$here/golden/statements_$suffix.csv"
  "$cli" --home "$home" report "$name" --unit 1 "$@" --format csv -o "$home/$suffix.csv"
  if [ "${KOEKI_UPDATE_GOLDEN:-}" = 1 ]; then cp "$home/$suffix.csv" "$golden"; return; fi
  [ -f "$golden" ] || fail "missing golden file $golden"
  diff -u "$golden" "$home/$suffix.csv" || fail "$name $* differs from its golden file"
}
check balance-sheet bs
check net-assets net_assets
check net-assets-budget net_assets_budget
for k in 1 2 3 4 5; do check funds-statement "funds_$k" --layout "$k"; done
check property-inventory property_inventory
check quarterly quarterly_bs_q3 --quarter 3
check quarterly quarterly_net_assets_q2 --quarter 2 --statement net-assets
check quarterly quarterly_funds_q4 --quarter 4 --statement funds

pdf() { # name args... : the text of the PDF's first page
  "$cli" --home "$home" report "$@" --unit 1 --format pdf -o "$home/out.pdf"
  pdftotext -layout -f 1 -l 1 "$home/out.pdf" - 
}

printf '１．重要な会計方針\n（１）固定資産の減価償却の方法は定額法によっている。\n%s\n最後の行\n' \
  "$(printf '長い注記の行%.0s' $(seq 1 20))" > "$home/2016/cyuki1.txt"
t=$(pdf balance-sheet)
grep -q "貸 *借 *対 *照 *表" <<<"$t" || fail "balance sheet title"
grep -q "2017年 *3月31日現在" <<<"$t" || fail "balance sheet date, as at that day"
grep -q "（単位.*円）" <<<"$t" || fail "balance sheet unit of amounts"
grep -q "3,313,102" <<<"$t" || fail "balance sheet totals"
grep -q "△27,858" <<<"$t" || fail "balance sheet negative change with a triangle"
grep -q "理事長" <<<"$t" || fail "balance sheet seals"
all=$(pdftotext -layout "$home/out.pdf" -)
grep -q "重要な会計方針" <<<"$all" || fail "footnotes printed"
grep -q "最後の行" <<<"$all" || fail "footnotes not cut"
[ "$(tr -d ' \n' <<<"$all" | grep -o "長い注記の行" | wc -l)" = 20 ] || fail "long footnote line wrapped, not cut"

t=$(pdf net-assets)
grep -q "正 *味 *財 *産 *増 *減 *計 *算 *書" <<<"$t" || fail "net-asset title"
grep -q "2016年 4月 1日から" <<<"$t" || fail "net-asset period"
grep -q "154,302" <<<"$t" || fail "net-asset surplus"
grep -q "3,304,302" <<<"$t" || fail "net-asset closing"

t=$(pdf net-assets-budget)
grep -q "予 *算" <<<"$t" || fail "net-asset budget column"

for k in 1 2 3 4 5; do
  t=$(pdf funds-statement --layout "$k")
  grep -q "収.*支.*計.*算.*書" <<<"$t" || fail "funds statement $k title"
  grep -q "2016年 4月 1日から" <<<"$t" || fail "funds statement $k period"
  all=$(pdftotext -layout "$home/out.pdf" -)
  grep -q "次期繰越収支差額.*3,208,302" <<<"$all" || fail "funds statement $k carry-forward"
done
t=$(pdf funds-statement --layout 2)
grep -q "4月一括納入" <<<"$t" || fail "layout B line note"

t=$(pdf property-inventory)
grep -q "財 *産 *目 *録" <<<"$t" || fail "inventory title"
grep -q "3,304,302" <<<"$t" || fail "inventory net assets"
grep -q "法人名 *公益財団法人みどり会" <<<"$t" || fail "inventory names the corporation as the balance sheet does"
grep -q "2017年3月31日現在" <<<"$t" || fail "inventory date, as at that day"
grep -q "注 *記 *使用目的等 *金 *額" <<<"$t" || fail "inventory columns as in its window"

t=$(pdf quarterly --quarter 3)
grep -q "定期報告書 *貸借対照表" <<<"$t" || fail "quarterly title"
grep -q "第三期 *2016年10月1日" <<<"$t" || fail "quarterly start"
grep -q "2016年12月31日" <<<"$t" || fail "quarterly end"
grep -q "前四半期末" <<<"$t" || fail "quarterly columns"

"$cli" --home "$home" report balance-sheet --unit 1 --format xlsx -o "$home/bs.xlsx"
unzip -p "$home/bs.xlsx" xl/sharedStrings.xml | grep -q "重要な会計方針" || fail "xlsx footnotes"
unzip -p "$home/bs.xlsx" xl/worksheets/sheet1.xml | grep -q "<v>3313102</v>" || fail "xlsx amount"

# The footnote editor and the inventory's line editing without a window.
printf '注記その１\r\n注記その２\r\n' > "$home/notes.txt"
"$cli" --home "$home" footnotes --unit 1 --set "$home/notes.txt" >/dev/null
[ "$("$cli" --home "$home" footnotes --unit 1)" = "$(printf '注記その１\n注記その２')" ] || fail "footnotes saved as typed"
all=$(pdf balance-sheet; pdftotext -layout "$home/out.pdf" -)
grep -q "注記その２" <<<"$all" || fail "footnotes set from the command line printed"
"$cli" --home "$home" inventory --unit 1 --line 11340 --note "複合機（事務所）" --purpose "事務用" >/dev/null
"$cli" --home "$home" inventory --unit 1 --line A1 --name "預け金" --note "敷金" >/dev/null
"$cli" --home "$home" inventory --unit 1 --line 10110 --code 10120 >/dev/null 2>&1 && fail "taken code accepted"
inv=$("$cli" --home "$home" report property-inventory --unit 1 --format csv)
grep -q '"11340","　　　什器備品","複合機（事務所）","事務用",96000' <<<"$inv" || fail "inventory note and purpose kept"
grep -q '"A1","預け金","敷金",,' <<<"$inv" || fail "inventory line added"
"$cli" --home "$home" inventory --unit 1 --delete A1 >/dev/null
"$cli" --home "$home" inventory --unit 1 | grep -q '^"A1"' && fail "inventory line deleted"

"$cli" --home "$home" report quarterly --unit 1 --quarter 5 --format csv >/dev/null 2>&1 && fail "quarter 5 accepted"
"$cli" --home "$home" report quarterly --unit 0 --quarter 1 --format csv >/dev/null 2>&1 && fail "quarterly unit 0"
"$cli" --home "$home" report funds-statement --unit 1 --layout 6 --format csv >/dev/null 2>&1 && fail "layout 6 accepted"
# Unit 0 is the total of the units selected for it: refused without a selection, else their total.
sqlite3 "$home/2016/koeki.db" "UPDATE BUMON SET F1=0 WHERE code=1"
"$cli" --home "$home" report balance-sheet --unit 0 --format csv >/dev/null 2>&1 && fail "unit 0 without a selection"
sqlite3 "$home/2016/koeki.db" "UPDATE BUMON SET F1=1 WHERE code=1"
"$cli" --home "$home" report balance-sheet --unit 0 --format csv | tr -d '\r' | cut -d, -f1,3- > "$home/bs0.csv"
"$cli" --home "$home" report balance-sheet --unit 1 --format csv | tr -d '\r' | cut -d, -f1,3- > "$home/bs1.csv"
diff -q "$home/bs0.csv" "$home/bs1.csv" >/dev/null || fail "unit 0 of one unit differs from it"
for n in balance-sheet net-assets net-assets-budget funds-statement property-inventory quarterly; do
  "$cli" --home "$home" report --list | grep -q "^$n	" || fail "report --list names $n"
done
echo "cli statements: ok"
