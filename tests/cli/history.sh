#!/usr/bin/env bash
# history lists the recorded changes with its conditions as CSV (first column コード), and
# history verify names the first entry an outside edit broke, with exit status 1.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
q() { sqlite3 "$home/2016/koeki.db" "$1"; }
line() { # SNo Sub_No Lcode Rcode amount [description]
  echo "insert into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT, FlgW)
        values ($1, $2, 20160501, '$3', '$4', $5, $5, '${6:-摘要}', 1, 0);"
}

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 1 --template 1 \
  --unit 1:法人会計 --unit 2:公益目的事業会計 >/dev/null
q "$(line 10001 1 50110 10110 1000 '50%引き') $(line 10002 1 50150 10110 500 "O''Neil") $(line 10003 1 50110 10120 700 '単価\500')"

"$cli" --home "$home" maintenance replace-code --from 50110 --to 50120 >/dev/null
"$cli" --home "$home" maintenance move-unit --vouchers 10002-10002 --to-unit 2 >/dev/null
[ "$(q 'select count(*) from rireki')" = 3 ] || fail "three entries"

csv=$("$cli" --home "$home" history --format csv)
echo "$csv" | head -1 | grep -q "^\"コード\",\"履歴番号\",\"記録日時\",\"操作\"" || fail "csv header: $(echo "$csv" | head -1)"
echo "$csv" | grep -q "10002→20001" || fail "moved voucher listed"
"$cli" --home "$home" report --list | grep -q "^history" || fail "report registry"

# Conditions: text taken literally, amount range, combined.
n() { "$cli" --home "$home" history "$@" --format csv | grep -c '^,"[0-9]' || true; }
[ "$(n --text %)" = 1 ] || fail "percent literally"
[ "$(n --text "O'Neil")" = 1 ] || fail "quote literally"
[ "$(n --amount-min 600 --amount-max 800)" = 1 ] || fail "amount range"
[ "$(n --amount-min 600 --text %)" = 1 ] || fail "combined"
[ "$(n --amount-min 1001 --text %)" = 0 ] || fail "combined, nothing"
[ "$(n --voucher 20001)" = 1 ] || fail "voucher number"
[ "$(n --text '価\5')" = 1 ] || fail "backslash (the yen sign of CP932) found"
if "$cli" --home "$home" history --amount-min 1x --format csv 2>/dev/null; then fail "bad amount accepted"; fi
"$cli" --home "$home" history --format pdf -o "$home/h.pdf" && [ -s "$home/h.pdf" ] || fail "pdf"

"$cli" --home "$home" history verify | grep -q "3 件" || fail "verify"
"$cli" --home "$home" history --format csv >/dev/null
# The anchor (count and last hash) lies in the program directory's database and is printed.
[ "$(sqlite3 "$home/koeki.db" "SELECT Kensu FROM rirekiHikae WHERE DataPath='2016'")" = 3 ] || fail "anchor"
"$cli" --home "$home" history --format pdf -o "$home/h2.pdf"
pdftotext "$home/h2.pdf" - 2>/dev/null | grep -q "伝票履歴の控え：件数 3" || [ -z "$(command -v pdftotext)" ] || fail "anchor printed"
# A cut tail: the newest entry, or all of them.
cp "$home/2016/koeki.db" "$home/keep.db"
for cut in "ID=3" "1=1"; do
  q "delete from rireki where $cut"
  if "$cli" --home "$home" history verify 2>"$home/err"; then fail "cut tail ($cut) not found"; fi
  grep -q "履歴の末尾が .* 件失われています" "$home/err" || fail "cut tail named: $(cat "$home/err")"
  cp "$home/keep.db" "$home/2016/koeki.db"
done
# A data path without an anchor is not passed as intact.
sqlite3 "$home/koeki.db" "DELETE FROM rirekiHikae"
if "$cli" --home "$home" history verify 2>"$home/err"; then fail "missing anchor accepted"; fi
grep -q "控え（件数と最終ハッシュ）がまだありません" "$home/err" || fail "missing anchor said: $(cat "$home/err")"
q "update rireki set Ato=replace(Ato, '1000', '9000') where ID=2"
if "$cli" --home "$home" history verify 2>"$home/err"; then fail "tampering not found"; fi
grep -q "項目 2 " "$home/err" || fail "broken entry named: $(cat "$home/err")"
echo "cli history: ok"
