#!/usr/bin/env bash
# backup writes a verified copy of the data path and reports a destination it cannot use; repair runs.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 >/dev/null
sqlite3 "$home/2016/koeki.db" "insert into denpyou1 (SNo, Sub_No, hizuke, Lkingaku) values (1, 1, 20160401, 500)"

"$cli" --home "$home" backup --to "$home/bk" --mode 1 | grep -q "データのバックアップは終わりました" || fail "backup"
[ "$(sqlite3 "$home/bk/2016/koeki.db" 'select Lkingaku from denpyou1')" = 500 ] || fail "copy content"
[ "$(sqlite3 "$home/koeki.db" 'select PathName2 || PM13 from headM')" = "$home/bk1" ] || fail "settings kept"
"$cli" --home "$home" backup --mode 0 >/dev/null || fail "time-series backup"
ls "$home/bk" | grep -q "年.*月.*日.*時.*分" || fail "time-stamped folder"

touch "$home/blocker"
if "$cli" --home "$home" backup --to "$home/blocker/x" 2>"$home/err"; then fail "bad destination accepted"; fi
grep -q "バックアップが出来ませんでした" "$home/err" || fail "failure message"
if "$cli" --home "$home" backup --to D 2>"$home/err"; then fail "short destination accepted"; fi
grep -q "保存先のデータパス名を確かめてみてください。" "$home/err" || fail "short destination message"

"$cli" --home "$home" repair | grep -q "データ修復及びインデックスの再構築が終わりました。" || fail "repair"
echo "cli maintenance: ok"
