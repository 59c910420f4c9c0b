#!/usr/bin/env bash
# The 令和6年 standard from the command line: a data path set up on the new chart with three units
# of their activity classes; the activity statement of the total closes on the balance sheet's net
# assets; the notes' CSVs start with コード; the discipline figures are one row per figure; an
# 平成20年 data path converted keeps its vouchers and its balance sheet, after a backup.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
k() { "$cli" --home "$home" "$@"; }

k install >/dev/null
k init --data-path r6/ --fiscal-start 2025-04-01 --numbering 0 --standard r6 --template 3 \
  --unit 1:法人会計:1:法人 --unit 2:公益目的事業会計:1:公1 --unit 3:収益事業会計:1:収1 >/dev/null
k status | grep -q "会計基準: 令和6年基準" || fail "standard in status"
k status | grep -q "公益目的事業会計 \[公1\]" || fail "activity class in status"
if k init --data-path r6/ --unit 4:誤り:1:公0 2>/dev/null; then fail "a bad activity class was taken"; fi

db="$home/r6/koeki.db"
for u in 1 2 3; do
  sqlite3 "$db" "UPDATE Mkamoku SET 期首繰越=1000000 WHERE B_ID=$u AND code='10120'"
  sqlite3 "$db" "UPDATE Mkamoku SET 期首繰越=1000000 WHERE B_ID=$u AND code='30200'"
done
cat > "$home/v.csv" <<'CSV'
"SNo","Sub_No","hizuke","Lcode","Rcode","LHcode","RHcode","Lkingaku","Rkingaku","tekiyou1","tekiyou2","LflgS","RflgS","FlgT","FlgU","FlgV","FlgW"
1,1,"2025/04/05","10120","40410",,,600000,600000,"会費","",,,1,,,0
2,1,"2025/04/10","50110","10120",,,300000,300000,"給料","",,,2,,,0
3,1,"2025/04/12","50190","10120",,,20000,20000,"消耗品","",,,1,,,0
4,1,"2025/05/01","10120","40510",,,500000,500000,"事業収益","",,,3,,,0
5,1,"2025/05/02","50240","10120",,,120000,120000,"賃借料","",,,3,,,0
6,1,"2025/06/01","10120","70210",,,400000,400000,"指定寄附金","",,,2,,,0
7,1,"2025/06/30","70500","40830","904",,150000,150000,"指定寄附金の振替","",,,2,,,0
8,1,"2025/07/01","50150","10120",,,150000,150000,"旅費","",,,2,,,0
CSV
iconv -f utf-8 -t cp932 "$home/v.csv" > "$home/v932.csv"
k import-vouchers "$home/v932.csv" --mode sync >/dev/null
k total --units 1,2,3 >/dev/null

k report activity-statement --unit 0 --format csv -o "$home/act.csv"
k report balance-sheet --unit 0 --format csv -o "$home/bs.csv"
head -1 "$home/act.csv" | grep -q '^"コード"' || fail "activity statement CSV starts with コード"
closing=$(grep '純資産期末残高' "$home/act.csv" | cut -d, -f3)
net=$(grep '"純資産合計"' "$home/bs.csv" | cut -d, -f3)
[ -n "$closing" ] && [ "$closing" = "$net" ] || fail "closing net assets $closing vs balance sheet $net"
[ "$closing" = 3910000 ] || fail "closing net assets $closing"
grep '公1' "$home/act.csv" | grep -q ',450000,' || fail "公1 expenses"
grep '収1' "$home/act.csv" | grep -q ',120000,' || fail "収1 expenses"
grep '"　　管理費"' "$home/act.csv" | grep -q ',20000,' || fail "管理費"

for name in net-asset-sources activity-breakdown expenses-by-nature restricted-assets; do
  k report "$name" --unit 0 --format csv -o "$home/$name.csv"
  head -1 "$home/$name.csv" | grep -q '^"コード"' || fail "$name CSV starts with コード"
done
grep '指定純資産から一般純資産への振替額' "$home/net-asset-sources.csv" | grep -q ',150000,-150000,0' \
  || fail "release between the sources"
grep '"50110"' "$home/expenses-by-nature.csv" | grep -q ',300000,' || fail "salaries by nature"

# The note on assets and liabilities: the inventory's two texts beside the balance, the net assets last.
k report --list | grep -q '^ *asset-liability-note' || fail "note listed"
k inventory --unit 2 --line 10120 --note "○○銀行○○支店" --purpose "運転資金として" >/dev/null
k report asset-liability-note --unit 0 --format csv -o "$home/al.csv"
head -1 "$home/al.csv" | grep -q '^"コード","貸借対照表科目","場所・物量等","使用目的等"' || fail "note header"
grep -q '^"10120","　　　普通預金","○○銀行○○支店","運転資金として",3910000' "$home/al.csv" || fail "note texts"
tail -1 "$home/al.csv" | tr -d '\r' | grep -q '^,"純資産",,,3910000$' || fail "note net assets"

k report financial-discipline --unit 0 --earlier-balance 0,0,0 --format csv -o "$home/fd.csv"
head -1 "$home/fd.csv" | grep -q '^"コード","項目","金額"' || fail "discipline header"
grep -q '公益目的事業比率（⑤÷⑧）",0.7' "$home/fd.csv" || fail "public ratio 450000/590000 as a decimal"
# みなし費用 50,000 and a provisions adjustment of −10,000: (450000 + 40000) / (590000 + 40000) = 0.7777…
k report financial-discipline --unit 0 --earlier-balance 0,0,0 --deemed-costs 50000 --provisions-adjustment -10000 \
  --format csv -o "$home/fd1.csv"
grep -q 'みなし費用額",50000' "$home/fd1.csv" || fail "deemed costs shown"
grep -q '公益実施費用額（①＋②＋③＋④）",490000' "$home/fd1.csv" || fail "adjusted public expenses"
grep -q '公益目的事業比率（⑤÷⑧）",0.7777' "$home/fd1.csv" || fail "adjusted ratio"
if k report financial-discipline --unit 0 --deemed-costs 5万 2>/dev/null; then fail "a bad amount was taken"; fi
k report activity-statement --unit 2 --format pdf -o "$home/act.pdf"
pdftotext -layout "$home/act.pdf" - | grep -q "令和6年公益法人会計基準" || fail "standard in the heading"

# The budget in the activity statement's form: a unit against last year's budget, unit 0 by unit.
sqlite3 "$db" "UPDATE Mkamoku SET 当初予算=CASE code WHEN '40410' THEN 700000 ELSE 320000 END,
                                 前年度予算=CASE code WHEN '40410' THEN 0 ELSE 300000 END
               WHERE B_ID=2 AND code IN ('40410','50110')"
k report --list | grep -q "activity-budget" || fail "activity-budget in the report list"
k report activity-budget --unit 2 --format csv -o "$home/ab.csv"
head -1 "$home/ab.csv" | grep -q '^"コード"' || fail "activity budget CSV starts with コード"
grep '^"50110"' "$home/ab.csv" | grep -q ',320000,300000,20000' || fail "salaries budget by nature"
grep '経常収益計' "$home/ab.csv" | grep -q ',700000,0,700000' || fail "ordinary revenue budget"
k report activity-budget --unit 0 --format csv -o "$home/ab0.csv"
head -1 "$home/ab0.csv" | grep -q '合' || fail "unit 0 budget has a total column"
grep '経常費用計' "$home/ab0.csv" | grep -q ',320000,0,0,320000' || fail "unit 0 budget by unit"
if k report activity-budget --unit 2 --year later 2>/dev/null; then fail "a bad --year was taken"; fi

# Two years back comes from the registered data path of the year before, which keeps it as its
# previous-year figures.
k init --data-path r5/ --fiscal-start 2024-04-01 --numbering 0 --standard r6 --template 3 \
  --unit 1:法人会計:1:法人 --unit 2:公益目的事業会計:1:公1 >/dev/null
sqlite3 "$home/r5/koeki.db" "UPDATE Mkamoku SET 前年実績=CASE code WHEN '40410' THEN 100000 ELSE 70000 END
                             WHERE B_ID=2 AND code IN ('40410','50110')"
sqlite3 "$home/koeki.db" "INSERT INTO PathRec (No, 会計年度, データパス名) VALUES (1, '2024年度', 'r5/')"
k init --data-path r6/ >/dev/null
k report financial-discipline --unit 0 --format csv -o "$home/fd2.csv"
grep -q '２年前の事業年度",30000' "$home/fd2.csv" || fail "year -2 from the earlier data path"
grep -q '保有上限額（公益目的事業費の2年平均）",260000' "$home/fd2.csv" || fail "limit over this year and year -2"

# An 平成20年 data path moved to the new chart.
k init --data-path h20/ --fiscal-start 2024-04-01 --numbering 0 --template 1 --unit 1:一般会計 >/dev/null
db="$home/h20/koeki.db"
sqlite3 "$db" "UPDATE Mkamoku SET 期首繰越=1000000 WHERE B_ID=1 AND code IN ('10120','30200')"
cat > "$home/h.csv" <<'CSV'
1,1,"2024/04/05","10120","40410",,,600000,600000,"会費","",,,1,,,0
2,1,"2024/04/10","50520","10120",,,300000,300000,"給料","",,,1,,,0
3,1,"2024/04/12","50190","10120",,,20000,20000,"消耗品","",,,1,,,0
CSV
k import-vouchers "$home/h.csv" --mode sync >/dev/null
k report balance-sheet --unit 1 --format csv -o "$home/bs_before.csv"
k convert-standard --to r6 --propose "$home/map.csv" >/dev/null
k convert-standard --to r6 --mapping "$home/map.csv" --backup-to "$home/backup" >/dev/null
ls "$home/backup" | grep -q . || fail "no backup before the conversion"
[ -f "$home/h20/r6-mapping.csv" ] || fail "the mapping applied is kept"
k report balance-sheet --unit 1 --format csv -o "$home/bs_after.csv"
# The same accounts and figures; only the net-asset captions follow the new standard.
diff <(cut -d, -f1,3- "$home/bs_before.csv") <(cut -d, -f1,3- "$home/bs_after.csv") || fail "balance sheet changed"
[ "$(sqlite3 "$db" "SELECT count(*) FROM denpyou1")" = 3 ] || fail "vouchers kept"
[ "$(sqlite3 "$db" "SELECT Lcode FROM denpyou1 WHERE SNo=2")" = 50110 ] || fail "管理費／給料手当 onto 給料手当"
k history verify >/dev/null || fail "the voucher history after the conversion"
[ "$(sqlite3 "$db" "SELECT count(*) FROM rireki WHERE Motosaki='会計基準の移行'")" = 1 ] || fail "the conversion's history entry"
if k convert-standard --to r6 --mapping "$home/map.csv" --backup-to "$home/backup" 2>/dev/null; then
  fail "a second conversion was taken"
fi
echo ok
