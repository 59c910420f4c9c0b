#!/usr/bin/env bash
# The budget of the small fixture corporation through the command line: import, export round
# trip, a refused file that changes nothing, and the budget statements against their golden files.
# Set KOEKI_UPDATE_GOLDEN=1 to write the golden files anew (then read the diff).
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
golden() { # name file
  local g="$here/golden/$1.csv"
  if [ "${KOEKI_UPDATE_GOLDEN:-}" = 1 ]; then cp "$2" "$g"; return; fi
  [ -f "$g" ] || fail "missing golden file $g"
  diff -u "$g" "$2" || fail "$1 differs from its golden file"
}

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 \
  --unit 1:一般会計 --unit 2:収益事業会計 >/dev/null
sqlite3 "$home/koeki.db" "UPDATE headM SET 法人名='公益財団法人みどり会'"
iconv -f utf-8 -t cp932 "$here/fixtures/small_corp/budget.csv" > "$home/budget.csv"

"$cli" --home "$home" budget import "$home/budget.csv" --unit 1 | grep -q "^12 科目" || fail "import count"
[ "$(sqlite3 "$home/2016/koeki.db" "SELECT 予算 FROM Mkamoku WHERE B_ID=1 AND code='40400'")" = 720000 ] \
  || fail "small-account total after import"

# Round trip: unit 1's export read into unit 2 exports the same.
"$cli" --home "$home" budget export "$home/u1.csv" --unit 1 >/dev/null
"$cli" --home "$home" budget import "$home/u1.csv" --unit 2 >/dev/null
"$cli" --home "$home" budget export "$home/u2.csv" --unit 2 >/dev/null
cmp -s "$home/u1.csv" "$home/u2.csv" || fail "round trip"

# A bad line is refused with its number; nothing changes.
before=$(sqlite3 "$home/2016/koeki.db" "SELECT group_concat(当初予算) FROM Mkamoku WHERE B_ID=1")
printf '40410,1,,,,,,,\r\n40400,2,,,,,,,\r\n' > "$home/bad.csv"
if out=$("$cli" --home "$home" budget import "$home/bad.csv" --unit 1 2>&1); then fail "bad file accepted"; fi
echo "$out" | grep -q "2行目" || fail "line number in the refusal: $out"
[ "$(sqlite3 "$home/2016/koeki.db" "SELECT group_concat(当初予算) FROM Mkamoku WHERE B_ID=1")" = "$before" ] \
  || fail "a refused file changed the budget"
if "$cli" --home "$home" budget import "$home/budget.csv" --unit 0 2>/dev/null; then fail "unit 0 takes input"; fi

# The copies and unit 0 (units 1 and 2 added into the total).
"$cli" --home "$home" budget copy-to-next-year --unit 2 --notes yes | grep -q "科目に複写しました" || fail "next-year copy"
[ "$(sqlite3 "$home/2016/koeki.db" "SELECT 次年度予算 FROM Mkamoku WHERE B_ID=2 AND code='40410'")" = 720000 ] \
  || fail "next-year budget after the copy"
"$cli" --home "$home" budget copy-to-funds --unit 2 >/dev/null
[ "$(sqlite3 "$home/2016/koeki.db" "SELECT 当初予算 FROM Mkamoku2 WHERE B_ID=2 AND SNo=1100")" = 700000 ] \
  || fail "fund budget after the copy"
sqlite3 "$home/2016/koeki.db" "UPDATE BUMON SET F1=1 WHERE code IN (1, 2)"
"$cli" --home "$home" budget recalc --unit 0 >/dev/null
[ "$(sqlite3 "$home/2016/koeki.db" "SELECT 予算 FROM Mkamoku WHERE B_ID=0 AND code='40400'")" = 1440000 ] \
  || fail "unit 0 as the sum of the units"

# Previous-year actuals.
printf 'コード,科目名,前年実績\r\n40410,x,640000\r\n50110,x,770000\r\n' | iconv -f utf-8 -t cp932 > "$home/act.csv"
"$cli" --home "$home" actuals import "$home/act.csv" --unit 1 >/dev/null
"$cli" --home "$home" actuals export "$home/act_out.csv" --unit 1 >/dev/null
iconv -f cp932 -t utf-8 "$home/act_out.csv" | grep '^"40410","正会員受取会費",640000' >/dev/null || fail "actuals export"

report() { # name args...
  local name="$1"; shift
  "$cli" --home "$home" report "$@" --unit 1 --format csv -o "$home/$name.csv"
  golden "$name" "$home/$name.csv"
}
report budget_statement_net_assets budget-statement
report budget_statement_funds budget-statement --kind funds
report budget_statement_next budget-statement --year next
report budget_statement_steps budget-statement --layout B
report supplementary_budget_2 supplementary-budget --step 2 --print-date 2016-09-30
report previous_year_actuals previous-year-actuals

"$cli" --home "$home" report budget-statement --unit 1 --layout B --format pdf -o "$home/b.pdf"
pdftotext -layout "$home/b.pdf" "$home/b.txt"
grep -q "収支予算書（正味財産増減）" "$home/b.txt" || fail "PDF title"
grep -q "720,000" "$home/b.txt" || fail "PDF amounts"
for name in budget-statement supplementary-budget previous-year-actuals; do
  "$cli" --home "$home" report --list | grep -q "^$name	" || fail "report --list names $name"
done
echo "cli budget: ok"
