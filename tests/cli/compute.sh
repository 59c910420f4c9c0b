#!/usr/bin/env bash
# compute fills the work tables of a unit for a period; dump prints them; the small corporation's
# hand-checked figures come out.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 --unit 1:一般会計 >/dev/null
sqlite3 "$home/2016/koeki.db" < "$here/fixtures/small_corp/opening.sql"
iconv -f utf-8 -t cp932 "$here/fixtures/small_corp/vouchers.csv" > "$home/v.csv"
"$cli" --home "$home" import-vouchers "$home/v.csv" --mode sync >/dev/null
"$cli" --home "$home" compute --unit 1 >/dev/null
# The voucher working copy is written only when asked for.
"$cli" --home "$home" dump denpyou1 | grep -q '"賞与（振込分）"' && fail "voucher working copy written without --copy"

val() { "$cli" --home "$home" dump kamoku | awk -F, -v c="\"$1\"" '$1==c {print $'"$2"'}'; }
# Column 30 is 残高合計 in the work kamoku.
[ "$(val 10110 30)" = 244960 ] || fail "cash $(val 10110 30)"
[ "$(val 10120 30)" = 2972142 ] || fail "deposits"
[ "$(val 30200 30)" = 3304302 ] || fail "net assets"
[ "$(val 19000 30)" = 3313102 ] || fail "total assets"
[ "$(val 30990 30)" = 3313102 ] || fail "liabilities and net assets"
"$cli" --home "$home" compute --unit 1 --copy >/dev/null
"$cli" --home "$home" dump denpyou1 | grep -q '"賞与（振込分）"' || fail "voucher working copy"

# Without the adjusting vouchers the year's depreciation and accrual are left out.
"$cli" --home "$home" compute --unit 1 --adjust 1 >/dev/null
[ "$(val 19000 30)" = 3337102 ] || fail "total assets without adjusting $(val 19000 30)"
if "$cli" --home "$home" compute --unit 3 2>/dev/null; then fail "unnamed unit computed"; fi
# Number options take the whole text: "1x" used to run as unit 1.
for bad in 1x " 1" 1.0 "" 99999999999 -1; do
    if "$cli" --home "$home" compute --unit "$bad" 2>"$home/err"; then fail "--unit '$bad' accepted"; fi
    grep -q "の数値を指定してください" "$home/err" || fail "--unit '$bad' message"
done
if "$cli" --home "$home" export-vouchers "$home/out.csv" --from 1x 2>/dev/null; then fail "--from 1x accepted"; fi

# A lock held by another process: waited for, then a Japanese message, never the data-path one.
printf 'BEGIN IMMEDIATE;\n.system touch %s\n.system sleep 8\n' "$home/held" | sqlite3 "$home/2016/koeki.db" &
holder=$!
while [ ! -e "$home/held" ]; do sleep 0.1; done
if "$cli" --home "$home" compute --unit 1 2>"$home/err"; then fail "computed under a lock"; fi
grep -q "他の処理がデータを使用中です" "$home/err" || fail "lock message: $(cat "$home/err")"
if grep -q "データパス名が不正" "$home/err"; then fail "lock reported as a bad data path"; fi
wait "$holder"
echo "cli compute: ok"
