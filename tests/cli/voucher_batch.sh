#!/usr/bin/env bash
# maintenance, unit export/import and convert-export print what they changed; a refusal exits
# non-zero and changes nothing.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
other=$(mktemp -d)
trap 'rm -rf "$home" "$other"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
q() { sqlite3 "$home/2016/koeki.db" "$1"; }
q2() { sqlite3 "$other/2016/koeki.db" "$1"; }
line() { # SNo Sub_No Lcode Rcode amount unit [description]
  echo "insert into denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, tekiyou1, FlgT, FlgW)
        values ($1, $2, 20160501, '$3', '$4', $5, $5, '${7:-摘要}', $6, 0);"
}

for h in "$home" "$other"; do
  "$cli" --home "$h" install >/dev/null
  "$cli" --home "$h" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 1 --template 1 \
    --unit 1:法人会計 --unit 2:公益目的事業会計 >/dev/null
done
q "$(line 10001 1 50110 10110 1000 1 'A B,C') $(line 10002 1 50150 10110 500 1) $(line 20001 1 50110 10120 700 2)"

out=$("$cli" --home "$home" maintenance replace-code --from 50110 --to 50120)
echo "$out" | grep -q "伝票 2 件（2 行）" || fail "replace-code output: $out"
[ "$(q "select count(*) from denpyou1 where Lcode='50120'")" = 2 ] || fail "replace-code"

before=$(sqlite3 "$home/2016/koeki.db" .dump)
if "$cli" --home "$home" maintenance replace-code --from 50120 --to 59999 2>"$home/err"; then fail "unknown code accepted"; fi
grep -q "59999" "$home/err" || fail "unknown code message"
if "$cli" --home "$home" maintenance move-unit --vouchers 10002-10002 --to-unit 7 2>/dev/null; then fail "unit 7 accepted"; fi
[ "$before" = "$(sqlite3 "$home/2016/koeki.db" .dump)" ] || fail "refusal changed data"

"$cli" --home "$home" maintenance move-unit --vouchers 10002-10002 --to-unit 2 | grep -q "10002→20002" || fail "move-unit"
[ "$(q "select FlgT from denpyou1 where SNo=20002")" = 2 ] || fail "moved unit"
"$cli" --home "$home" maintenance set-tax-class --account 50120 --class 1 --side debit | grep -q "2 行" || fail "tax class"
[ "$(q "select count(*) from denpyou1 where LflgS=1")" = 2 ] || fail "tax class stored"
"$cli" --home "$home" maintenance renumber --numbering 1 >/dev/null || fail "renumber"

# One unit passed to the other installation.
# The export makes its folder when there is none, as the chart export and the backup do.
"$cli" --home "$home" unit export "$home/exchange" --unit 2 | grep -q "仕訳 2 行" || fail "unit export"
[ -d "$home/exchange" ] || fail "unit export folder"
q2 "$(line 20001 1 50150 10110 9 2) $(line 10001 1 50150 10110 5 1)"
"$cli" --home "$other" unit import "$home/exchange" --unit 2 >/dev/null || fail "unit import"
[ "$(q "select * from denpyou1 where FlgT=2 order by SNo")" = "$(q2 "select * from denpyou1 where FlgT=2 order by SNo")" ] ||
  fail "unit 2 vouchers not reproduced"
[ "$(q2 "select Rkingaku from denpyou1 where FlgT=1")" = 5 ] || fail "unit 1 touched"
q2 "delete from kamoku where code='50990'"
before=$(sqlite3 "$other/2016/koeki.db" .dump)
if "$cli" --home "$other" unit import "$home/exchange" --unit 2 2>"$home/err"; then fail "mismatched chart accepted"; fi
grep -q "一致しません" "$home/err" || fail "chart message"
[ "$before" = "$(sqlite3 "$other/2016/koeki.db" .dump)" ] || fail "refused import changed data"

# A period's vouchers loaded from the folder in daily use are appended under new numbers.
n=$(q2 "select count(*) from denpyou1 where hizuke between 20160501 and 20160531")
before=$(q "select count(*) from denpyou1")
"$cli" --home "$home" maintenance load "$other/2016/" --from-date 2016-05-01 --to-date 2016-05-31 |
  grep -q "^${n}件の仕訳の読み込みが完了しました。" || fail "voucher load"
[ "$(q "select count(*) from denpyou1")" = $((before + n)) ] || fail "loaded lines"
[ "$(q "select count(*) from (select SNo, Sub_No from denpyou1 group by SNo, Sub_No having count(*) > 1)")" = 0 ] ||
  fail "loaded numbers clash"

"$cli" --home "$home" convert-export "$home/conv" | grep -q "Convdenpyou1.CSV" || fail "convert-export"
iconv -f CP932 -t UTF-8 "$home/conv/Convdenpyou1.CSV" | grep '"ABC"' >/dev/null || fail "description cleaned in the copy"
[ "$(q "select tekiyou1 from denpyou1 where Lkingaku=1000")" = "A B,C" ] || fail "stored description changed"
echo "cli voucher_batch: ok"
