#!/usr/bin/env bash
# The unit, budget, actuals, carry-forward and mapping imports refuse a bad file as the voucher
# import does: exit 1, a message naming the file (or folder), line and field, and the data path
# left exactly as it was.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
db="$home/2016/koeki.db"
q() { sqlite3 "$db" "$1"; }
k() { "$cli" --home "$home" "$@"; }

k install >/dev/null
k init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 1 --template 1 --unit 1:一般会計 --unit 2:公益会計 >/dev/null
printf '1,1,"2016/04/05","10120","40410",,,600000,600000,"会費","",,,1,,,0\r\n2,1,"2016/04/10","50110","10120",,,30000,30000,"給料","",,,1,,,0\r\n' \
  | iconv -f utf-8 -t cp932 > "$home/v.csv"
k import-vouchers "$home/v.csv" --unit 1 >/dev/null
mkdir "$home/folder"
k unit export "$home/folder" --unit 1 >/dev/null
k unit import "$home/folder" --unit 1 | grep -q "入力しました" || fail "a good folder is imported"

# refused EXPECTED-PART command...: exit 1, the message holds the part, nothing changed.
refused() {
  local part="$1"; shift
  local before; before=$(sqlite3 "$db" .dump)
  set +e; k "$@" >/dev/null 2>"$home/err"; local rc=$?; set -e
  [ "$rc" = 1 ] || { cat "$home/err" >&2; fail "exit $rc for: $*"; }
  grep -qF -- "$part" "$home/err" || { cat "$home/err" >&2; fail "message lacks '$part'"; }
  [ "$(sqlite3 "$db" .dump)" = "$before" ] || fail "the data path changed: $*"
}

# Unit import: each change to the folder is refused naming the voucher, line and field.
folder() { # SQL run on a fresh export of unit 1
  k unit export "$home/folder" --unit 1 >/dev/null
  sqlite3 "$home/folder/koeki.db" "$1"
}
folder "UPDATE denpyou1 SET Lkingaku='abc' WHERE SNo=10001"
refused "伝票番号 10001・番号 1の「Lkingaku」の値「abc」が正しくありません" unit import "$home/folder" --unit 1
folder "UPDATE denpyou1 SET Lkingaku=12345678901234 WHERE SNo=10001"
refused "金額は13桁" unit import "$home/folder" --unit 1
folder "UPDATE denpyou1 SET Rkingaku=1 WHERE SNo=10002"
refused "伝票番号 10002 は登録できません：伝票が不備ですから登録できません" unit import "$home/folder" --unit 1
folder "UPDATE denpyou1 SET tekiyou1='a' || char(0) || 'b' WHERE SNo=10001"
refused "「tekiyou1」に NUL 文字（\\0）があります" unit import "$home/folder" --unit 1
folder "UPDATE denpyou1 SET hizuke=20150401 WHERE SNo=10001"
refused "会計期首よりも古い年月日" unit import "$home/folder" --unit 1
folder "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, tekiyou2, FlgT, FlgW)
        VALUES (10003, 1, 20160601, '50110', '10120', 5, 5, '', '', 2, 0)"
refused "伝票番号 10003・番号 1 は会計「2」の行ですが" unit import "$home/folder" --unit 1

# Budget and actuals: the amount limit, field counts, empty files, encodings, control characters.
printf '40410,12345678901234,,,,,,,\r\n' > "$home/b.csv"
refused "b.csv の 1行目: 「当初予算」の値「12345678901234」が正しくありません（金額は13桁" budget import "$home/b.csv" --unit 1
printf '40410,1,,,,,,\r\n' > "$home/b.csv"
refused "b.csv の 1行目: 項目の数が 8 個です" budget import "$home/b.csv" --unit 1
printf 'コード,当初予算,補正額１,補正額２,補正額３,補正額４,前年度予算,次年度予算,注記\r\n' | iconv -f utf-8 -t cp932 > "$home/b.csv"
refused "b.csv に取り込む行がありません" budget import "$home/b.csv" --unit 1
: > "$home/b.csv"
refused "b.csv に取り込む行がありません" actuals import "$home/b.csv" --unit 1
printf '40410,1,,,,,,,\xe3\x81\x82\r\n40420,1,,,,,,,\x83\x41\r\n' > "$home/b.csv"
refused "b.csv の 2行目: 9番目の項目の文字がシフトJIS（CP932）としても UTF-8 としても読めません" budget import "$home/b.csv" --unit 1
printf '40\x0010,x,1\r\n' > "$home/b.csv"
refused 'コード「40\010」の科目はありません' actuals import "$home/b.csv" --unit 1
printf '40410,x,9000000000000000000\r\n' > "$home/b.csv"
refused "「前年実績」の値「9000000000000000000」が正しくありません" actuals import "$home/b.csv" --unit 1
# A UTF-8 file is read as one in Shift_JIS is.
printf 'コード,当初予算,補正額１,補正額２,補正額３,補正額４,前年度予算,次年度予算,注記\r\n40410,720000,,,,,,,会費\r\n' > "$home/u.csv"
k budget import "$home/u.csv" --unit 1 | grep -q "^1 科目" || fail "UTF-8 budget file"
[ "$(q "SELECT 注記 FROM Mkamoku WHERE B_ID=1 AND code='40410'")" = 会費 ] || fail "UTF-8 note"

# Carry-forward.
printf '"コード","補助コード","期首繰越"\r\n"10110","",12345678901234\r\n' > "$home/c.csv"
refused "c.csv の 2行目: 「期首繰越」の値「12345678901234」が正しくありません" carry-forward import "$home/c.csv" --unit 1
printf '"10110","",5,""\r\n' > "$home/c.csv"
refused "c.csv の 1行目: 項目の数が 4 個です" carry-forward import "$home/c.csv" --unit 1
printf '"コード","補助コード","期首繰越"\r\n' > "$home/c.csv"
refused "c.csv に取り込む行がありません" carry-forward import "$home/c.csv" --unit 1
printf '"コード","補助コード","期首繰越"\r\n"10110","",5\r\n' > "$home/c.csv"
k carry-forward import "$home/c.csv" --unit 1 | grep -q "取り込みました" || fail "UTF-8 carry-forward file"
[ "$(q "SELECT 期首繰越 FROM Mkamoku WHERE B_ID=1 AND code='10110'")" = 5 ] || fail "UTF-8 balance"

# The mapping of the standard conversion: 2 to 4 fields.
for row in '50520' '50520,50110,a,b,c'; do
  printf '%s\r\n' "$row" > "$home/m.csv"
  refused "対応表 m.csv の 1行目: 項目の数が" convert-standard --to r6 --mapping "$home/m.csv" --backup-to "$home/backup"
done
echo "cli importers: ok"
