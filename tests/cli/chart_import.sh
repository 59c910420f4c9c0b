#!/usr/bin/env bash
# The chart import reads and checks kamoku.CSV and kamoku2.CSV whole before it changes anything:
# every bad file is refused naming its line, with the chart and every unit's rows exactly as they
# were; an account or fund line still in use cannot be dropped; the empty fund file wipes nothing.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
k() { "$cli" --home "$home" "$@"; }
db="$home/2016/koeki.db"
dump() {
  for t in kamoku kamoku2 hojokamoku Mkamoku Mkamoku2 Mhojokamoku denpyou1; do sqlite3 "$db" ".dump $t"; done | md5sum
}

k install >/dev/null
k init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 \
  --unit 1:一般会計 --unit 2:特別会計 >/dev/null
# In use: 普通預金 10120 by two voucher lines and its opening, fund line 300 by its budget.
sqlite3 "$db" "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT)
  VALUES (1, 1, 20160410, '10120', '10110', 5000, 5000, 1), (1, 2, 20160410, '10110', '10120', 300, 300, 1);
  UPDATE Mkamoku SET 期首繰越=7360000 WHERE code='10120';
  UPDATE Mkamoku2 SET 当初予算=38331000 WHERE SNo=300 AND B_ID=1;"
good="$home/good"
k chart export "$good" >/dev/null
rm "$good/kamoku-r6.CSV"
before=$(dump)

# Each case: the file to break, how (on its UTF-8 text, or raw bytes), what the message must say.
utf() { iconv -f cp932 -t utf-8 "$good/$1"; }
cp932() { iconv -f utf-8 -t cp932; }
case_dir="$home/bad"
try() { # name file expected-text; the broken file comes on stdin
  local name="$1" file="$2" expect="$3"
  rm -rf "$case_dir"; cp -r "$good" "$case_dir"
  cat > "$case_dir/$file"
  if k chart import "$case_dir" >/dev/null 2>"$home/err"; then fail "$name: accepted"; fi
  grep -qF -- "$expect" "$home/err" || fail "$name: message $(cat "$home/err")"
  if grep -qiE "sqlite|constraint|INSERT" "$home/err"; then fail "$name: raw SQL text $(cat "$home/err")"; fi
  [ "$(dump)" = "$before" ] || fail "$name: the store changed"
}
try "empty kamoku2" kamoku2.CSV "kamoku2.CSV に行がありません" < /dev/null
utf kamoku2.CSV | sed -n 1p | cp932 | try "kamoku2 header only" kamoku2.CSV "kamoku2.CSV に行がありません"
: | try "empty kamoku" kamoku.CSV "kamoku.CSV に行がありません"
utf kamoku.CSV | grep -v '^"10120"' | cp932 | try "used account dropped" kamoku.CSV "科目コード 10120（伝票 2 行・期首繰越）"
utf kamoku2.CSV | grep -v '^300,' | cp932 | try "budgeted fund line dropped" kamoku2.CSV "資金収支科目の連番 300（予算）"
utf kamoku.CSV | sed '6s/^"10120"/"ABCDE"/' | cp932 | try "letters in a code" kamoku.CSV "kamoku.CSV の 6行目: 「code」の値「ABCDE」"
utf kamoku.CSV | sed '6s/^"10120"/"1012\x00"/' | cp932 | try "NUL in a code" kamoku.CSV "kamoku.CSV の 6行目"
utf kamoku.CSV | sed '5s/,\r$/\r/' | cp932 | try "too few fields" kamoku.CSV "kamoku.CSV の 5行目: 項目が 9 個"
utf kamoku2.CSV | sed '4s/\r$/,1\r/' | cp932 | try "too many fields" kamoku2.CSV "kamoku2.CSV の 4行目: 項目が 12 個"
LC_ALL=C sed '7s/^"10130","/&\xff/' "$good/kamoku.CSV" | try "not CP932" kamoku.CSV "kamoku.CSV の 7行目: 2番目の項目にシフトJIS（CP932）でない文字"
utf kamoku.CSV | try "UTF-8 file" kamoku.CSV "kamoku.CSV の 1行目: UTF-8 で書かれています"
long=$(printf '長%.0s' $(seq 200))
utf kamoku.CSV | sed "8s/^\"\([0-9]*\)\",\"[^\"]*\"/\"\1\",\"$long\"/" | cp932 |
  try "name too long" kamoku.CSV "kamoku.CSV の 8行目: 「科目名」の値「$long」が 40 バイトを超えています（400 バイト）"
utf kamoku.CSV | sed '6s/^"10120"/"10110"/' | cp932 | try "duplicate code" kamoku.CSV "kamoku.CSV の 6行目: 科目コード「10110」が重複しています"
utf kamoku2.CSV | sed '4s/^300,/200,/' | cp932 | try "duplicate sequence" kamoku2.CSV "kamoku2.CSV の 4行目: 連番「200」が重複しています"
utf kamoku.CSV | sed '3s/,9,1,0,/,X,1,0,/' | cp932 | try "flag not a number" kamoku.CSV "kamoku.CSV の 3行目: 「FlgA」の値「X」"
{ utf kamoku.CSV; printf '"10999","閉じない,0,1,0,,,,,\r\n'; } | cp932 |
  try "unclosed quote" kamoku.CSV "kamoku.CSV の 195行目: 引用符"
utf kamoku.CSV | sed '1s/^"code"/"コード"/' | cp932 | try "no field names" kamoku.CSV "kamoku.CSV の 1行目: 項目名の行"

# A good set with an unused account dropped goes in; the kept accounts keep their unit rows.
utf kamoku.CSV | grep -v '^"10130"' | cp932 > "$case_dir/kamoku.CSV"
cp "$good/kamoku2.CSV" "$case_dir/kamoku2.CSV"
out=$(k chart import "$case_dir")
grep -q "勘定科目 192 件、資金収支科目 160 件" <<<"$out" || fail "good import"
[ "$(sqlite3 "$db" "SELECT 期首繰越 FROM Mkamoku WHERE code='10120' AND B_ID=1")" = 7360000 ] || fail "opening lost"
[ "$(sqlite3 "$db" "SELECT 当初予算 FROM Mkamoku2 WHERE SNo=300 AND B_ID=1")" = 38331000 ] || fail "budget lost"
[ "$(sqlite3 "$db" "SELECT count(*) FROM kamoku WHERE code='10130'")" = 0 ] || fail "10130 still there"
echo ok
