#!/usr/bin/env bash
# init with a template and units gives the chart of the template and one row per account, fund line
# and sub-account for every named unit; chart export and import round-trip.
set -euo pipefail
cli="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
q() { sqlite3 "$home/2016/koeki.db" "$1"; }

"$cli" --home "$home" install >/dev/null
for c in Data1 Data2; do
  [ "$(sqlite3 "$home/$c/koeki.db" 'select count(*) > 100 from kamoku')" = 1 ] || fail "template $c"
done
"$cli" --home "$home" init --data-path 2016/ --template 1 --unit 1:一般会計 --unit 2:公益目的事業会計 >/dev/null

[ "$(q 'select count(*) from kamoku')" = "$(sqlite3 "$home/Data1/koeki.db" 'select count(*) from kamoku')" ] || fail "kamoku from Data1"
[ "$(q 'select count(*) from kamoku2')" = "$(sqlite3 "$home/Data1/koeki.db" 'select count(*) from kamoku2')" ] || fail "kamoku2 from Data1"
for t in "Mkamoku:kamoku" "Mkamoku2:kamoku2" "Mhojokamoku:hojokamoku"; do
  per=${t%%:*}; chart=${t##*:}
  for u in 0 1 2; do
    [ "$(q "select count(*) from $per where B_ID=$u")" = "$(q "select count(*) from $chart")" ] || fail "$per unit $u"
  done
  [ "$(q "select count(*) from $per where B_ID>2")" = 0 ] || fail "$per unnamed units"
done
[ "$(q 'select Bumonmei from BUMON where code=0')" = "合　計" ] || fail "total name"

before=$(sqlite3 "$home/2016/koeki.db" .dump)
"$cli" --home "$home" init --data-path 2016/ --template 2 --unit 1:一般会計 --unit 2:公益目的事業会計 >/dev/null
[ "$before" = "$(sqlite3 "$home/2016/koeki.db" .dump)" ] || fail "second init changed the chart"

"$cli" --home "$home" chart export "$home/csv" >/dev/null
[ -f "$home/csv/kamoku.CSV" ] && [ -f "$home/csv/kamoku2.CSV" ] || fail "chart export"
q "update kamoku set \"科目名\"='変更' where code=(select min(code) from kamoku)"
"$cli" --home "$home" chart import "$home/csv" >/dev/null
[ "$(q "select count(*) from kamoku where \"科目名\"='変更'")" = 0 ] || fail "chart import"

if "$cli" --home "$home" init --data-path 2016/ --unit 20:多すぎ 2>/dev/null; then fail "unit 20 accepted"; fi
echo "cli init_units: ok"
