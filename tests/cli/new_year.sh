#!/usr/bin/env bash
# new-year on the small fixture corporation: the new data path starts from the hand-checked closing
# balances, the installation switches to it, the closed year stays as it was; a refused run exits
# non-zero and changes nothing.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'chmod -R u+w "$home"; rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 --unit 1:一般会計 >/dev/null
sqlite3 "$home/2016/koeki.db" < "$here/fixtures/small_corp/opening.sql"
iconv -f utf-8 -t cp932 "$here/fixtures/small_corp/vouchers.csv" > "$home/v.csv"
"$cli" --home "$home" import-vouchers "$home/v.csv" --mode sync >/dev/null
# Two lines of a voucher of the new year, entered before the closed year was final.
sqlite3 "$home/2016/koeki.db" "INSERT INTO denpyou1 (SNo, Sub_No, hizuke, Lcode, Rcode, Lkingaku, Rkingaku, FlgT)
  VALUES (50, 1, 20170405, '50190', '10110', 1000, 1000, 1), (50, 2, 20170405, '50190', '10110', 500, 500, 1)"
"$cli" --home "$home" status >/dev/null # settles the data path's files
old_sum=$(sha256sum "$home/2016/koeki.db")

# Refusals: a folder with content, an impossible boundary date.
mkdir "$home/taken" && echo x > "$home/taken/memo.txt"
if "$cli" --home "$home" new-year --to taken 2>"$home/err"; then fail "a folder with content was taken"; fi
grep -q "同名のデータフォルダが既に存在しますので、実行できません。" "$home/err" || fail "message for an existing folder"
if "$cli" --home "$home" new-year --to 2017 --boundary 2017-02-30 2>"$home/err"; then fail "an impossible date was taken"; fi
grep -q "会計期末期日が正しくありません。" "$home/err" || fail "message for a bad boundary"
[ ! -e "$home/2017" ] || fail "a refused run left a folder"
[ "$(sqlite3 "$home/koeki.db" 'SELECT PathName1 FROM headM')" = "2016/" ] || fail "headM changed after a refusal"

# A run killed half-way leaves its marked folder: the retry names it and the flag, before any backup.
mkdir "$home/2017" && : > "$home/2017/.koeki-new-year-unfinished" && echo partial > "$home/2017/koeki.db"
if "$cli" --home "$home" new-year --to 2017 --backup-to "$home/backup0" 2>"$home/err"; then fail "an unfinished folder was taken"; fi
grep -q "中断した新年度更新処理が作成途中で残したもの" "$home/err" || fail "unfinished folder not recognised: $(cat "$home/err")"
grep -q -- "--replace-unfinished" "$home/err" || fail "the flag is not named"
grep -q "$home/2017" "$home/err" || fail "the folder is not named"
[ ! -e "$home/backup0" ] || fail "a backup was made before the refusal"
[ -e "$home/2017/koeki.db" ] || fail "the refusal removed the folder"
# The flag removes only a marked folder.
if "$cli" --home "$home" new-year --to taken --replace-unfinished 2>/dev/null; then fail "an unmarked folder was replaced"; fi
[ -e "$home/taken/memo.txt" ] || fail "an unmarked folder was removed"

"$cli" --home "$home" new-year --to 2017 --backup-to "$home/backup" --progress --replace-unfinished >"$home/out" 2>"$home/progress" \
  || fail "new-year failed: $(cat "$home/out")"
grep -q "作成途中のデータフォルダ" "$home/out" || fail "the removal is not said"
[ ! -e "$home/2017/.koeki-new-year-unfinished" ] || fail "the finished folder is still marked"
# The backup carries the history anchor as it stood with the copied history.
anchor=$(sed -n 2p "$home"/backup/*/2016/rireki-hikae.txt)
[ "$(echo "$anchor" | cut -f2)" = "$(sqlite3 "$home/backup"/*/2016/koeki.db 'SELECT count(*) FROM rireki')" ] \
  || fail "backup anchor: $anchor"
grep -q "新年度更新処理が終わりました。" "$home/out" || fail "completion message"
grep -q "各部門の繰越処理 1/1" "$home/progress" || fail "progress per stage"
ls "$home/backup"/*/2016/koeki.db >/dev/null || fail "backup before the processing"
[ "$(sqlite3 "$home/koeki.db" 'SELECT PathName1 FROM headM')" = "2017/" ] || fail "headM not switched"
[ "$(sqlite3 "$home/koeki.db" 'SELECT 会計年度 || "|" || データパス名 FROM PathRec ORDER BY No DESC LIMIT 1')" = "2017 年度会計|2017/" ] \
  || fail "registry row"
[ "$(sha256sum "$home/2016/koeki.db")" = "$old_sum" ] || fail "the closed year's data path changed"

q() { sqlite3 "$home/2017/koeki.db" "$1"; }
[ "$(q 'SELECT 会計期首 FROM head')" = 20170401 ] || fail "fiscal start"
[ "$(q "SELECT 期首繰越 FROM Mkamoku WHERE B_ID=1 AND code='10110'")" = 244960 ] || fail "cash carried forward"
[ "$(q "SELECT 期首繰越 FROM Mkamoku WHERE B_ID=1 AND code='10120'")" = 2972142 ] || fail "deposit carried forward"
[ "$(q "SELECT 期首繰越 FROM Mkamoku WHERE B_ID=1 AND code='30200'")" = 3304302 ] || fail "net assets carried forward"
[ "$(q "SELECT 期首繰越 FROM Mkamoku WHERE B_ID=0 AND code='30200'")" = 3304302 ] || fail "unit 0 is the sum"
[ "$(q 'SELECT group_concat(SNo || "/" || Sub_No) FROM denpyou1')" = "1/1,1/2" ] \
  || fail "only the new year's voucher remains, numbered 1 in the one sequence"
"$cli" --home "$home" status | grep -q "2017/" || fail "status names the new data path"
"$cli" --home "$home" history verify >/dev/null || fail "the new data path's history with its anchor"
echo "cli new_year: ok"
