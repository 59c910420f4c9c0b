#!/usr/bin/env bash
# The chart's CSV exchange carries the 令和6年 flags in kamoku-r6.CSV: an edited line reaches the
# chart, a bad line is refused by its number with nothing changed, and an import without the file
# keeps the flags. The balance-sheet accounts' 控除対象区分 go out and come back the same way; a
# file of the older four columns is still read.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
k() { "$cli" --home "$home" "$@"; }
db="$home/r6/koeki.db"
flags() { sqlite3 "$db" "SELECT ifnull(FlgI,'-') || '/' || ifnull(FlgK,'-') FROM kamoku WHERE code='$1'"; }
mark() { sqlite3 "$db" "SELECT ifnull(控除対象区分,'-') FROM kamoku WHERE code='$1'"; }

k install >/dev/null
k init --data-path r6/ --fiscal-start 2025-04-01 --numbering 0 --standard r6 --template 3 \
  --unit 1:法人会計:1:法人 >/dev/null
k chart export "$home/csv" >/dev/null
f="$home/csv/kamoku-r6.CSV"
[ -f "$f" ] || fail "no kamoku-r6.CSV"
iconv -f cp932 -t utf-8 "$f" | sed -n 1p | grep '^"コード","科目名","財源区分","活動計算書区分","控除対象区分"' >/dev/null || fail "header"
iconv -f cp932 -t utf-8 "$f" | grep '^"50110","　　　給料手当",1,10,'$'\r''$' >/dev/null || fail "a line as the chart has it"
iconv -f cp932 -t utf-8 "$f" > "$home/flags.txt"
grep -q '^"11310","　　　建物",,,'$'\r''$' "$home/flags.txt" || fail "a balance-sheet line"
if grep -q '^"30200"' "$home/flags.txt"; then fail "a net-asset account in the flags file"; fi

# 給料手当 to 指定 and その他の費用; 雑費 back to its defaults; 建物 and 長期借入金 as 1号, 基本財産土地
# as 対象外.
iconv -f cp932 -t utf-8 "$f" | sed -e 's/^"50110",\(.*\),1,10,\r$/"50110",\1,2,34,\r/' \
  -e 's/^"50310",\(.*\),1,10,\r$/"50310",\1,,,\r/' -e 's/^"11310",\(.*\),,,\r$/"11310",\1,,,1号\r/' \
  -e 's/^"21100",\(.*\),,,\r$/"21100",\1,,,1\r/' -e 's/^"11100",\(.*\),,,\r$/"11100",\1,,,0\r/' |
  iconv -f utf-8 -t cp932 > "$f.new"
mv "$f.new" "$f"
k chart import "$home/csv" | grep -q "kamoku-r6.CSV" || fail "import names the flags file"
[ "$(flags 50110)" = 2/34 ] || fail "50110 $(flags 50110)"
[ "$(flags 50310)" = -/- ] || fail "50310 $(flags 50310)"
[ "$(mark 11310)/$(mark 21100)/$(mark 11100)/$(mark 10110)" = 1/1/0/- ] || fail "marks $(mark 11310)/$(mark 21100)/$(mark 11100)"
k chart export "$home/csv2" >/dev/null
iconv -f cp932 -t utf-8 "$home/csv2/kamoku-r6.CSV" > "$home/flags2.txt"
grep -q '^"21100","　　長期借入金",,,1'$'\r''$' "$home/flags2.txt" || fail "a mark exported"

# A bad line: nothing changes, the message names it.
printf '"コード","科目名","財源区分","活動計算書区分"\r\n"50110","",1,10\r\n"10110","現金",1,\r\n' |
  iconv -f utf-8 -t cp932 > "$f"
if k chart import "$home/csv" 2>"$home/err"; then fail "a balance-sheet account was taken"; fi
grep -q "3行目" "$home/err" || fail "line number: $(cat "$home/err")"
[ "$(flags 50110)" = 2/34 ] || fail "a refused import changed 50110"
# A mark on a net-asset account is refused the same way.
printf '"コード","科目名","財源区分","活動計算書区分","控除対象区分"\r\n"30200","",,,4\r\n' | iconv -f utf-8 -t cp932 > "$f"
if k chart import "$home/csv" 2>"$home/err"; then fail "a mark on 一般純資産 was taken"; fi
grep -q "2行目" "$home/err" || fail "mark line number: $(cat "$home/err")"
[ "$(mark 30200)" = - ] || fail "30200 marked"

rm "$f"
k chart import "$home/csv" >/dev/null
[ "$(flags 50110)" = 2/34 ] || fail "an import without the flags file dropped them"
[ "$(mark 11310)" = 1 ] || fail "an import without the flags file dropped the marks"
echo ok
