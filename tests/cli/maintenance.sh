#!/usr/bin/env bash
# backup writes a verified copy of the data path and reports a destination it cannot use; repair runs.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --template 1 >/dev/null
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
# A destination that failed never becomes the default.
if "$cli" --home "$home" backup --to / 2>/dev/null; then fail "root accepted"; fi
[ "$(sqlite3 "$home/koeki.db" 'select PathName2 from headM')" = "$home/bk" ] || fail "failed destination stored"

# A killed backup's unfinished copy is removed by the next one.
mkdir -p "$home/bk/2016年01月01日00時00分/2016"
touch "$home/bk/2016年01月01日00時00分/2016/koeki.db.part" "$home/bk/2016年01月01日00時00分/2016/koeki.db.part-wal"
"$cli" --home "$home" backup --mode 1 >/dev/null || fail "backup after a killed one"
[ -z "$(find "$home/bk" -name 'koeki.db.part*')" ] || fail "unfinished copies left"

# Only the owner can read the data and its backups.
[ "$(stat -c %a "$home/2016/koeki.db")" = 600 ] || fail "data path database mode"
[ "$(stat -c %a "$home/bk/2016/koeki.db")" = 600 ] || fail "backup mode"
[ "$(stat -c %a "$home/bk")" = 700 ] || fail "backup folder mode"

"$cli" --home "$home" repair | grep -q "データ修復及びインデックスの再構築が終わりました。" || fail "repair"
echo "cli maintenance: ok"
