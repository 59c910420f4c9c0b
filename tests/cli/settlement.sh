#!/usr/bin/env bash
# The settlement package from the command line, on a 令和6年 and a 平成20年 data path: the cash-flow
# statement closes on cash (depreciation added back, a loan as financing, a provision as operating),
# the cash-flow classes can be set and travel with the chart's CSV exchange, the 附属明細書 closes on
# the balance sheet, the notes list their state and take texts, and the whole set prints as one PDF
# with a table of contents once its check finds nothing missing.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
k() { "$cli" --home "$home" "$@"; }
value() { grep "$2" "$1" | head -1 | tr -d '\r' | awk -F, '{print $NF}'; }

k install >/dev/null
k init --data-path r6/ --fiscal-start 2025-04-01 --numbering 0 --standard r6 --template 3 \
  --unit 1:法人会計:1:法人 --unit 2:公益目的事業会計:1:公1 --unit 3:収益事業会計:1:収1 >/dev/null
db="$home/r6/koeki.db"
for u in 1 2 3; do
  sqlite3 "$db" "UPDATE Mkamoku SET 期首繰越=1000000 WHERE B_ID=$u AND code IN ('10120','30200')"
done
cat > "$home/v.csv" <<'CSV'
1,1,"2025/04/05","10120","40410",,,600000,600000,"会費","",,,1,,,0
2,1,"2025/04/10","50110","10120",,,300000,300000,"給料","",,,2,,,0
3,1,"2025/05/01","11340","10120",,,200000,200000,"パソコン","",,,1,,,0
4,1,"2026/03/31","50170","11340",,,40000,40000,"減価償却","",,,1,,,0
5,1,"2025/06/01","10120","21100",,,500000,500000,"借入","",,,1,,,0
6,1,"2026/03/31","50110","20160",,,80000,80000,"賞与引当","",,,2,,,0
7,1,"2025/06/01","10120","70210",,,400000,400000,"指定寄附金","",,,2,,,0
8,1,"2025/06/30","70500","40830","904",,150000,150000,"振替","",,,2,,,0
CSV
iconv -f utf-8 -t cp932 "$home/v.csv" > "$home/v932.csv"
k import-vouchers "$home/v932.csv" --mode sync >/dev/null
k total --units 1,2,3 >/dev/null

# The cash-flow statement of the total.
k report --list | grep -q '^cash-flow' || fail "cash-flow listed"
k report cash-flow --unit 0 --format csv -o "$home/cf.csv"
head -1 "$home/cf.csv" | grep -q '^"コード","科　　　目","金　　　額"' || fail "cash-flow header"
tail -1 "$home/cf.csv" | tr -d '\r' | grep -q '^,"Ⅵ　現金及び現金同等物の期末残高",4000000$' || fail "cash at the end"
[ "$(value "$home/cf.csv" '当期純資産増減額')" = 580000 ] || fail "net change $(value "$home/cf.csv" '当期純資産増減額')"
grep -q '^"50170","　　減価償却費",40000' "$home/cf.csv" || fail "depreciation added back"
grep -q '^"20160","　　賞与引当金の増減額",80000' "$home/cf.csv" || fail "provision in operating"
[ "$(value "$home/cf.csv" '　　事業活動によるキャッシュ・フロー')" = 700000 ] || fail "operating"
grep -q '^"11340","　　什器備品の取得による支出",-200000' "$home/cf.csv" || fail "equipment bought"
grep -q '^"21100","　　長期借入金の増加による収入",500000' "$home/cf.csv" || fail "loan received"
[ "$(value "$home/cf.csv" 'Ⅳ　現金及び現金同等物の増減額')" = 1000000 ] || fail "change of cash"
[ "$(value "$home/cf.csv" 'Ⅴ　現金及び現金同等物の期首残高')" = 3000000 ] || fail "opening cash"

# A class set by hand, refused where it means nothing, and carried by the chart's CSV files.
k chart cash-flow-class 21100 | grep -q '財務活動	（既定）' || fail "default class shown"
k chart cash-flow-class 21100 2 | grep -q '事業活動' || fail "class set"
k report cash-flow --unit 0 --format csv -o "$home/cf2.csv"
grep -q '^"21100","　　長期借入金の増減額",500000' "$home/cf2.csv" || fail "loan moved to operating"
tail -1 "$home/cf2.csv" | tr -d '\r' | grep -q ',4000000$' || fail "still closes"
if k chart cash-flow-class 50110 2 2>/dev/null; then fail "a class on an activity account"; fi
if k chart cash-flow-class 21100 7 2>/dev/null; then fail "class 7 taken"; fi
k chart export "$home/chart" >/dev/null
iconv -f cp932 -t utf-8 "$home/chart/kamoku-cf.CSV" | grep -q '^"21100","　　長期借入金",2' || fail "class exported"
k chart cash-flow-class 21100 既定 | grep -q '（既定）' || fail "class cleared"
k chart import "$home/chart" | grep -q 'キャッシュ・フロー区分 ' || fail "class file read"
k chart cash-flow-class 21100 | grep -q '事業活動' || fail "class imported"
printf '"コード","科目名","キャッシュ・フロー区分"\r\n"21100","長期借入金",9\r\n"50110","給料手当",2\r\n' |
  iconv -f utf-8 -t cp932 > "$home/chart/kamoku-cf.CSV"
if msg=$(k chart import "$home/chart" 2>&1); then fail "a bad class file was taken"; fi
echo "$msg" | grep -q '2行目' && echo "$msg" | grep -q '3行目' || fail "bad lines named: $msg"
k chart cash-flow-class 21100 | grep -q '事業活動' || fail "nothing changed by the refused file"
rm "$home/chart/kamoku-cf.CSV"
k chart import "$home/chart" >/dev/null # an older export without the file
k chart cash-flow-class 21100 | grep -q '事業活動' || fail "class kept without the file"
k chart cash-flow-class 21100 既定 >/dev/null

# The 附属明細書: the provision closes on the balance sheet, the discipline figures as (3).
k report supplementary-schedules --unit 0 --format csv -o "$home/ss.csv"
head -1 "$home/ss.csv" | grep -q '^"コード"' || fail "schedules CSV starts with コード"
grep -q '^"20160","賞与引当金",0,80000,0,0,80000' "$home/ss.csv" || fail "provision schedule"
grep -q '公益目的事業比率' "$home/ss.csv" || fail "discipline figures in the schedules"

# The notes: their state, a text written, one marked 該当なし.
k notes | grep -q '^2	policies	未記入	重要な会計方針' || fail "policies missing at first"
k notes | grep -q '^4.(3)	restricted-assets	計算' || fail "a figure note is computed"
k notes --show policies | grep -q '償却原価法' || fail "standard wording offered"
printf '(1) 固定資産の減価償却は定額法による。\n' | k notes --set policies --file - >/dev/null
k notes | grep -q '^2	policies	記入済' || fail "policies written"
k notes --not-applicable 4.\(4\) >/dev/null
k notes | grep -q '^4.(4)	collateral	該当なし' || fail "collateral not applicable"
if k notes --set sources --file /dev/null 2>/dev/null; then fail "text for a figure note"; fi
if printf '  \n' | k notes --set other --file - 2>/dev/null; then fail "an empty text"; fi
k report notes --unit 0 --format csv -o "$home/notes.csv" 2>/dev/null
grep -q '定額法による' "$home/notes.csv" || fail "written text in the notes"
grep -q '（未記入）' "$home/notes.csv" || fail "missing notes shown"

# The package: the check lists what is missing; once every note is settled it passes.
if k report settlement-package --unit 0 --check 2>"$home/check.txt"; then fail "check passed with notes missing"; fi
grep -q '未記入' "$home/check.txt" || fail "missing note listed"
for key in $(k notes | awk -F'\t' '$3=="未記入" {print $2}'); do k notes --not-applicable "$key" >/dev/null; done
k report settlement-package --unit 0 --check | grep -q '問題はありません' || fail "check after the notes: $(cat "$home/check.txt")"
k report settlement-package --unit 0 --board-date 2026-05-20 --format pdf -o "$home/set.pdf"
pdftotext -layout "$home/set.pdf" "$home/set.txt"
grep -q '目' "$home/set.txt" || fail "contents"
for t in 貸借対照表 活動計算書 キャッシュ・フロー計算書 財務諸表に対する注記 附属明細書 財産目録; do
  grep -q "$t" "$home/set.txt" || fail "$t in the package"
done
grep -q '2026年5月20日.理事会' "$home/set.txt" || fail "board date on the cover"
pages=$(pdfinfo "$home/set.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" -ge 10 ] || fail "only $pages pages"
k report settlement-package --unit 0 --without-inventory --format pdf -o "$home/set2.pdf"
pdftotext "$home/set2.pdf" "$home/set2.txt"
if grep -q '財産目録' "$home/set2.txt"; then fail "inventory left out when asked"; fi
k report settlement-package --unit 2 --format csv -o "$home/set3.csv" 2>/dev/null
grep -q '^"コード"' "$home/set3.csv" || fail "a unit's package as CSV"

# An 平成20年 path: the 正味財産増減計算書 with its 内訳表, and the inventory cannot be left out.
k init --data-path h20/ --fiscal-start 2024-04-01 --numbering 0 --template 1 --unit 1:一般会計:1 --unit 2:公益会計:1 >/dev/null
sqlite3 "$home/h20/koeki.db" "UPDATE Mkamoku SET 期首繰越=1000000 WHERE code IN ('10120','30200')"
cat > "$home/h.csv" <<'CSV'
1,1,"2024/04/05","10120","40410",,,600000,600000,"会費","",,,1,,,0
2,1,"2024/04/10","50520","10120",,,300000,300000,"給料","",,,2,,,0
CSV
k import-vouchers "$home/h.csv" --mode sync >/dev/null
k total --units 1,2 >/dev/null
k report cash-flow --unit 0 --format csv -o "$home/hcf.csv"
grep -q '当期正味財産増減額",300000' "$home/hcf.csv" || fail "H20 starting line"
tail -1 "$home/hcf.csv" | tr -d '\r' | grep -q ',2300000$' || fail "H20 cash at the end"
if k report settlement-package --unit 0 --without-inventory --format pdf -o "$home/h.pdf" 2>/dev/null; then
  fail "inventory left out under 平成20年"
fi
k notes | grep -q '^13	designated-transfers	計算' || fail "H20 note 13"
k report settlement-package --unit 0 --format pdf -o "$home/h.pdf" 2>/dev/null
pdftotext "$home/h.pdf" "$home/h.txt"
grep -q '正味財産増減計算書内訳表' "$home/h.txt" || fail "内訳表 in the H20 package"
echo ok
