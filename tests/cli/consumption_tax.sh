#!/usr/bin/env bash
# The consumption-tax reports through the command line: a 2016 year with specified income of all
# three kinds (the figures worked out in tests/tax/tax_computation_test.cpp), both deduction
# methods, the simplified list, the refusals of the deemed ratios on this general-method path, of the
# 2割特例 outside its years and of a reduced-rate class dated before 2019-10-01. Set KOEKI_UPDATE_GOLDEN=1 to write the golden file anew.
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
figure() { # file caption
  tr -d '\r' < "$1" | awk -F, -v c="\"$2\"" '$2 == c { print $3 }'
}

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 \
  --unit 1:一般会計 >/dev/null
sqlite3 "$home/koeki.db" "UPDATE headM SET 法人名='公益財団法人みどり会'"

cat > "$home/in.csv" <<'CSV'
1,1,"2016/06/01","10110","40410",,,2000000,2000000,"非課税売上","",,0,1,,,0
2,1,"2016/06/01","10110","40420",,,10800000,10800000,"課税売上","",,1,1,,,0
3,1,"2016/06/01","10110","40510",,,1080000,1080000,"特定収入 課税仕入のみ","",,2,1,,,0
4,1,"2016/06/01","10110","40810",,,540000,540000,"特定収入 使途特定","",,3,1,,,0
5,1,"2016/06/01","10110","40910",,,3000000,3000000,"特定収入 使途不特定","",,4,1,,,0
6,1,"2016/06/01","50110","10110",,,5400000,5400000,"課税仕入","",1,,1,,,0
7,1,"2016/06/01","50150","10110",,,2160000,2160000,"課税売上のみの仕入","",2,,1,,,0
CSV
iconv -f utf-8 -t cp932 "$home/in.csv" > "$home/in932.csv"
"$cli" --home "$home" import-vouchers "$home/in932.csv" --unit 1 >/dev/null

"$cli" --home "$home" report --list | grep -qP "^consumption-tax\t" || fail "general method not listed"
"$cli" --home "$home" report --list | grep -q "consumption-tax-simplified" || fail "simplified method not listed"

"$cli" --home "$home" report consumption-tax --unit 1 --format csv -o "$home/a.csv"
head -1 "$home/a.csv" | grep -q "^\"コード\",\"項目\",\"金額\"" || fail "columns: $(head -1 "$home/a.csv")"
[ "$(figure "$home/a.csv" "⑧　消費税合計額　　⑥+⑦")" = 506600 ] || fail "method A total"
[ "$(figure "$home/a.csv" "課税売上割合(X)")" = 0.8333 ] || fail "X as a decimal"
golden consumption_tax_a "$home/a.csv"
"$cli" --home "$home" report consumption-tax --unit 1 --method B --format csv -o "$home/b.csv"
[ "$(figure "$home/b.csv" "⑧　消費税合計額　　⑥+⑦")" = 496000 ] || fail "method B total"
[ "$(figure "$home/b.csv" "②b 個別対応の部分")" = 126000 ] || fail "method B part b"
"$cli" --home "$home" report consumption-tax --unit 1 --page tax-list --format csv -o "$home/list.csv"
# 仮払消費税 400,000 + 160,000 on the purchases, 仮受消費税 800,000 + 80,000 on the income.
grep -q '"合　　計",,,,0,16200000,0,560000,880000' "$home/list.csv" || fail "tax list sums: $(tail -1 "$home/list.csv")"
if "$cli" --home "$home" report consumption-tax --unit 1 --method C --format csv >/dev/null 2>&1; then
  fail "method C accepted"
fi
# Unit 0 after the total processing of its one unit: the same tax.
"$cli" --home "$home" report consumption-tax --unit 0 --format csv -o "$home/zero.csv"
[ "$(figure "$home/zero.csv" "⑧　消費税合計額　　⑥+⑦")" = 506600 ] || fail "unit 0 total"

# A data path kept under the general method has no deemed ratios: only the 2割特例 (and the list).
if "$cli" --home "$home" report consumption-tax-simplified --unit 1 --format csv >/dev/null 2>"$home/err"; then
  fail "deemed ratios on a general-method path"
fi
grep -q "本則課税のデータパス" "$home/err" || fail "general path refusal: $(cat "$home/err")"
"$cli" --home "$home" report consumption-tax-simplified --unit 1 --view lines --format csv -o "$home/s.csv"
grep -q '"合　　計"' "$home/s.csv" || fail "simplified list"
if "$cli" --home "$home" report consumption-tax-simplified --unit 1 --two-tenths --format csv \
    >/dev/null 2>"$home/err"; then
  fail "2割特例 accepted for 2016"
fi
grep -q "2割特例" "$home/err" || fail "2割特例 refusal: $(cat "$home/err")"

# A reduced-rate class before 2019-10-01 is refused with its line; nothing is imported.
before=$(sqlite3 "$home/2016/koeki.db" "SELECT count(*) FROM denpyou1")
printf '8,1,"2016/07/01","10110","40420",,,1080,1080,"軽減","",,21,1,,,0\r\n' | iconv -f utf-8 -t cp932 > "$home/bad.csv"
if "$cli" --home "$home" import-vouchers "$home/bad.csv" --unit 1 >/dev/null 2>"$home/err"; then
  fail "reduced class in 2016 accepted"
fi
grep -q "軽減税率" "$home/err" || fail "refusal text: $(cat "$home/err")"
[ "$(sqlite3 "$home/2016/koeki.db" "SELECT count(*) FROM denpyou1")" = "$before" ] || fail "refused file imported"
echo ok
