#!/usr/bin/env bash
# total stores the selection of units and merges them; compute and every report for --unit 0 repeat
# the merges of the stored selection. Two units holding the small corporation's year each: unit 0
# is twice unit 1, and a transfer between them on the internal-transaction account cancels out.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
db="$home/2016/koeki.db"

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 \
  --unit 1:一般会計 --unit 2:公益会計 --unit 3:収益会計 >/dev/null
sqlite3 "$db" < "$here/fixtures/small_corp/opening.sql"
sed 's/B_ID=1/B_ID=2/' "$here/fixtures/small_corp/opening.sql" | sqlite3 "$db"
iconv -f utf-8 -t cp932 "$here/fixtures/small_corp/vouchers.csv" > "$home/v.csv"
"$cli" --home "$home" import-vouchers "$home/v.csv" --mode sync >/dev/null
sqlite3 "$db" "INSERT INTO denpyou1 SELECT SNo + 500, Sub_No, hizuke, Lcode, Rcode, LHcode, RHcode, Lkingaku, Rkingaku,
  tekiyou1, tekiyou2, LflgS, RflgS, 2, FlgU, FlgV, FlgW FROM denpyou1 WHERE FlgT=1"
sqlite3 "$db" "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT, FlgW) VALUES
  (900, 1, 20160601, '61000', '10120', 50000, 50000, '繰出', 1, 1),
  (901, 1, 20160601, '10120', '61000', 50000, 50000, '繰入', 2, 1)"

val() { "$cli" --home "$home" dump kamoku | awk -F, -v c="\"$1\"" '$1==c {print $'"$2"'}'; }

# Before any selection (unit 3 has F1 1 from its registration, so take it out first).
sqlite3 "$db" "UPDATE BUMON SET F1=0 WHERE code BETWEEN 1 AND 19"
if "$cli" --home "$home" compute --unit 0 2>"$home/err"; then fail "unit 0 without a selection computed"; fi
grep -q "会計が「選択」されていない" "$home/err" || fail "message without a selection: $(cat "$home/err")"

"$cli" --home "$home" total --units 1,2 --subtotal 3:2 --name 法人全体 >"$home/out"
grep -q "合計処理をしました: 法人全体" "$home/out" || fail "total output: $(cat "$home/out")"
[ "$(sqlite3 "$db" "SELECT group_concat(code || ':' || ifnull(F1, ''), ' ') FROM BUMON WHERE code<=4 ORDER BY code")" = "0:1 1:1 2:1 3:2 4:0" ] \
  || fail "stored selection"
[ "$(sqlite3 "$db" "SELECT Bumonmei FROM BUMON WHERE code=0")" = 法人全体 ] || fail "total name"

"$cli" --home "$home" compute --unit 0 >/dev/null
# Column 30 is 残高合計 in the work kamoku.
[ "$(val 19000 30)" = 6626204 ] || fail "total assets $(val 19000 30)"
[ "$(val 30990 30)" = 6626204 ] || fail "liabilities and net assets $(val 30990 30)"
[ "$(val 10120 30)" = 5944284 ] || fail "deposits $(val 10120 30)"
[ "$(val 61000 30)" = 0 ] || fail "internal transfer $(val 61000 30)"
"$cli" --home "$home" compute --unit 0 --eliminate >/dev/null
[ "$(val 19000 30)" = 6626204 ] || fail "total assets after elimination $(val 19000 30)"

"$cli" --home "$home" report trial-balance --unit 0 --view bs --format csv -o "$home/tb.csv"
grep -q '^,"資産合計",.*,6626204,' "$home/tb.csv" || fail "trial balance of unit 0"
# The breakdown: unit columns, the subtotal, the elimination and the total, names on every page.
"$cli" --home "$home" report unit-breakdown --unit 0 --view bs --format csv | tr -d '\r' > "$home/bd.csv"
head -1 "$home/bd.csv" | grep -q '^"コード","科　　目","一般会計","公益会計","収益会計","内部取引消去","法人全体"$' \
  || fail "breakdown columns: $(head -1 "$home/bd.csv")"
grep -q '^"10120","　　　普通預金",2922142,3022142,5944284,0,5944284$' "$home/bd.csv" || fail "breakdown deposits"
"$cli" --home "$home" report unit-breakdown --unit 0 --view pl --columns 2 --format pdf -o "$home/bd.pdf"
pdftotext -layout "$home/bd.pdf" "$home/bd.txt"
[ "$(grep -c "受取会費" "$home/bd.txt")" -ge 2 ] || fail "names on every page group"
"$cli" --home "$home" report --list | grep -q "^unit-breakdown	" || fail "report --list names the breakdown"

# A receipt from unit 1 net of a fee, written on one line of the internal-transaction account: the
# check lists it, the total refuses naming it and changes nothing, and no writer lets another in.
sqlite3 "$db" "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT, FlgW) VALUES
  (902, 1, 20160720, '61000', '10120', 212300, 212300, '繰出', 1, 1),
  (903, 1, 20160722, '50150', '61000', 2790, 212300, '繰入', 2, 1),
  (903, 2, 20160722, '10110', NULL, 209510, NULL, '繰入', 2, 1)"
if "$cli" --home "$home" check-vouchers >"$home/check.txt"; then fail "the check passed an unequal internal line"; fi
grep -q '^2,903,1,2016-07-22,50150,,61000,,内部取引の貸借不一致$' "$home/check.txt" \
  || fail "check listing: $(cat "$home/check.txt")"
work() { "$cli" --home "$home" dump kamoku | md5sum; sqlite3 "$db" "SELECT * FROM BUMON ORDER BY code" | md5sum; }
before=$(work)
if "$cli" --home "$home" total --units 1,2 --subtotal 3:2 --name 法人全体 2>"$home/err"; then fail "total with an unequal internal line"; fi
grep -q "内部取引の科目の行は借方と貸方を同じ金額にしてください" "$home/err" || fail "total refusal: $(cat "$home/err")"
grep -q "伝票番号【903】の番号【1】" "$home/err" || fail "total refusal names the line: $(cat "$home/err")"
if "$cli" --home "$home" compute --unit 0 2>/dev/null; then fail "unit 0 computed with an unequal internal line"; fi
[ "$(work)" = "$before" ] || fail "the refused total changed the work tables or the selection"

lines=$(sqlite3 "$db" "SELECT count(*) FROM denpyou1")
printf '1,1,"2016/07/25","50150","61000",,,100,300,"a","",,,2,,,0\r\n1,2,"2016/07/25","10110",,,,200,,"a","",,,2,,,0\r\n' > "$home/in.csv"
if "$cli" --home "$home" import-vouchers "$home/in.csv" 2>"$home/err"; then fail "import of an unequal internal line"; fi
grep -q "内部取引の科目の行は借方と貸方を同じ金額にしてください" "$home/err" || fail "import refusal: $(cat "$home/err")"
sqlite3 "$db" "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT) VALUES
  (904, 1, 20160726, '50150', '40920', 100, 300, '雑収益', 2), (904, 2, 20160726, '10110', NULL, 200, NULL, '雑収益', 2)"
if "$cli" --home "$home" maintenance replace-code --from 40920 --to 61000 2>"$home/err"; then fail "replacement onto an unequal internal line"; fi
grep -q "内部取引の科目の行は借方と貸方を同じ金額にしてください（伝票番号【904】の番号【1】）" "$home/err" \
  || fail "replacement refusal: $(cat "$home/err")"
sqlite3 "$db" "DELETE FROM denpyou1 WHERE SNo=904"
[ "$(sqlite3 "$db" "SELECT count(*) FROM denpyou1")" = "$lines" ] || fail "a refused writer changed the vouchers"

# Entered as two simple lines the receipt totals and unit 0 balances.
sqlite3 "$db" "DELETE FROM denpyou1 WHERE SNo=903"
sqlite3 "$db" "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT, FlgW) VALUES
  (903, 1, 20160722, '10110', '61000', 209510, 209510, '繰入', 2, 1),
  (903, 2, 20160722, '50150', '61000', 2790, 2790, '振込手数料', 2, 1)"
"$cli" --home "$home" check-vouchers >/dev/null || fail "the check still lists the receipt"
"$cli" --home "$home" total --units 1,2 --subtotal 3:2 --name 法人全体 >/dev/null
"$cli" --home "$home" compute --unit 0 >/dev/null
[ "$(val 19000 30)" = "$(val 30990 30)" ] || fail "unit 0 out of balance: $(val 19000 30) / $(val 30990 30)"

if "$cli" --home "$home" total --units 1,7 2>/dev/null; then fail "unregistered unit accepted"; fi
if "$cli" --home "$home" total --units 1 --subtotal 1:2 2>/dev/null; then fail "unit given twice accepted"; fi
echo "cli total: ok"
