#!/usr/bin/env bash
# install and init create the three databases with every table; a second init changes nothing;
# a wrong or view-only password is refused.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$cli" --home "$home" install >/dev/null
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --template 1 >/dev/null
for db in koeki.db 2016/koeki.db WKData/koeki.db; do [ -f "$home/$db" ] || fail "missing $db"; done

q() { sqlite3 "$home/$1" "$2"; }
[ "$(q 2016/koeki.db 'select count(*) from syohizei')" = 20 ] || fail "syohizei seed"
[ "$(q 2016/koeki.db 'select group_concat(code) from (select code from BUMON order by code)')" = \
  "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19" ] || fail "BUMON rows"
[ "$(q 2016/koeki.db 'select "会計期首"||"-"||"至期日" from head')" = "20160401-20170331" ] || fail "fiscal year"
for t in head BUMON kamoku kamoku2 hojokamoku Mkamoku Mkamoku2 Mhojokamoku denpyou1 syohizei Regist2; do
  [ "$(q 2016/koeki.db "select count(*) from sqlite_master where type='table' and name='$t' collate nocase")" = 1 ] || fail "no $t"
done
[ "$(q WKData/koeki.db "select count(*) from sqlite_master where type='table'")" = 17 ] || fail "work tables"
[ "$(q koeki.db "select count(*) from sqlite_master where type='table'")" = 4 ] || fail "program tables (headM, Regist, the history anchors, PathRec)"

dump() { for db in koeki.db 2016/koeki.db WKData/koeki.db; do sqlite3 "$home/$db" .dump; done; }
before=$(dump)
"$cli" --home "$home" init --data-path 2016/ --fiscal-start 2016-04-01 --template 1 >/dev/null
[ "$before" = "$(dump)" ] || fail "second init changed something"

"$cli" --home "$home" status | grep -q "会計年度: 2016-04-01 - 2017-03-31" || fail "status"

if KOEKI_PASSWORD=1111 "$cli" --home "$home" status 2>/dev/null; then fail "wrong password accepted"; fi
# A password on the command line is visible in ps: refused, pointing to the safe ways.
if "$cli" --home "$home" --password 4817 status 2>"$home/err"; then fail "--password accepted"; fi
grep -q "KOEKI_PASSWORD" "$home/err" || fail "--password message"
"$cli" help >"$home/help"
grep -q -- "--password-file" "$home/help" || fail "help names --password-file"
if grep -q -- "--password " "$home/help"; then fail "help still offers --password"; fi
# A new password on the command line is refused, and a missing one never clears the password.
if "$cli" --home "$home" password --kind view --new 12345 2>"$home/err"; then fail "--new accepted"; fi
grep -q "KOEKI_NEW_PASSWORD" "$home/err" || fail "--new message"
if "$cli" --home "$home" password --kind view </dev/null 2>/dev/null; then fail "password set without a value"; fi
KOEKI_NEW_PASSWORD=12345 "$cli" --home "$home" password --kind view >/dev/null
if KOEKI_PASSWORD=12345 "$cli" --home "$home" init --data-path 2017/ 2>"$home/err"; then fail "view-only wrote"; fi
grep -q "閲覧専用" "$home/err" || fail "view-only message"
KOEKI_PASSWORD=12345 "$cli" --home "$home" status >/dev/null || fail "view-only cannot read"
printf '2468\n' >"$home/newpw"
"$cli" --home "$home" password --kind user --new-file "$home/newpw" >/dev/null
printf '2468\n' >"$home/pw"
"$cli" --home "$home" --password-file "$home/pw" status >/dev/null || fail "password file"
if "$cli" --home "$home" status </dev/null 2>/dev/null; then fail "set password bypassed without a terminal"; fi
KOEKI_PASSWORD=2468 "$cli" --home "$home" status >/dev/null || fail "environment password"
if grep -ra 12345 "$home"/koeki.db* >/dev/null; then fail "password stored in the clear"; fi
KOEKI_PASSWORD=2468 "$cli" --home "$home" password --kind view --clear >/dev/null || fail "--clear"
if KOEKI_PASSWORD=12345 "$cli" --home "$home" status 2>/dev/null; then fail "cleared view password still opens"; fi

if "$cli" --home "$home/none" status 2>"$home/err"; then fail "no installation accepted"; fi
grep -q "実行できる環境ではありません" "$home/err" || fail "no-environment message"
echo "cli setup: ok"
