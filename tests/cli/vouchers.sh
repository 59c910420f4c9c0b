#!/usr/bin/env bash
# Vouchers go out to CSV and come back in; a broken file imports nothing.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
q() { sqlite3 "$home/2016/koeki.db" "$1"; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --template 1 --unit 1:一般会計 --unit 2:公益会計 >/dev/null
code=$(q "select code from kamoku where FlgA=0 and FlgD is null and FlgB=2 limit 1")
cash=$(q "select code from kamoku where FlgG=1 and FlgA=0 and FlgD is null limit 1")
printf '1,1,"2016/04/10","%s","%s",,,1200,1200,"文具, ""A4""","",,,2,,,0\r\n' "$code" "$cash" | iconv -f utf-8 -t cp932 > "$home/in.csv"
"$cli" --home "$home" import-vouchers "$home/in.csv" --unit 2 | grep -q "データ読込が完了しました。" || fail "import"
[ "$(q 'select SNo || "/" || tekiyou1 from denpyou1')" = '20001/文具, "A4"' ] || fail "stored line"
"$cli" --home "$home" export-vouchers "$home/out.csv" --from 20000 --to 29999 >/dev/null
iconv -f cp932 -t utf-8 "$home/out.csv" | grep '"文具, ""A4"""' >/dev/null || fail "export quoting"

printf '1,1,"2016/04/10","%s","%s",,,1200,1000,"x","",,,2,,,0\r\n' "$code" "$cash" > "$home/bad.csv"
if "$cli" --home "$home" import-vouchers "$home/bad.csv" --unit 2 2>"$home/err"; then fail "unbalanced accepted"; fi
grep -q "1行目" "$home/err" || fail "line named"
[ "$(q 'select count(*) from denpyou1')" = 1 ] || fail "bad import changed the store"
# Bad files: each exits 1, names its line, and leaves the whole data path as it was.
before=$(sqlite3 "$home/2016/koeki.db" .dump)
bad_line() { # expected line, file content (UTF-8), import options...
  local line="$1" content="$2"; shift 2
  printf '%b' "$content" | iconv -f utf-8 -t cp932 > "$home/bad.csv"
  set +e; "$cli" --home "$home" import-vouchers "$home/bad.csv" "$@" >/dev/null 2>"$home/err"; rc=$?; set -e
  [ "$rc" = 1 ] || fail "exit $rc for: $content"
  [ "$line" = 0 ] || grep -q "^${line}行目" "$home/err" || { cat "$home/err" >&2; fail "line $line not named for: $content"; }
  [ "$(sqlite3 "$home/2016/koeki.db" .dump)" = "$before" ] || fail "store changed by: $content"
}
ok="20002,1,\"2016/04/10\",\"$code\",\"$cash\",,,5,5,\"a\",\"\",,,2,,,0\r\n"
bad_line 2 "$ok"'4294967297,1,"2016/04/02","'"$code"'","'"$cash"'","","",100,200,"a","",,,2,,,0\r\n' --unit 2 --mode sync
bad_line 2 "$ok"'10001,1,"2016/04/02","'"$code"'","'"$cash"'",,,1,1,"a","",,,2,,,0\r\n' --unit 2 --mode sync
bad_line 1 '20003,1,"2016/04/02","99999","'"$cash"'",,,1,1,"a","",,,2,,,0\r\n' --unit 2
bad_line 2 "$ok"'20003,1,"2016/04/02","'"$code"'","'"$cash"'",,,1,1\r\n' --unit 2
bad_line 1 '20003,1,"2016/04/02","'"$code"'","'"$cash"'",,,5000000000000000000,5000000000000000000,"","",,,2,,,0\r\n' --unit 2
bad_line 0 '' --unit 2
echo "cli vouchers: ok"
