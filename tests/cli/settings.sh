#!/usr/bin/env bash
# settings and unit-settings set what the fiscal-header and unit windows edit: the corporation name
# printed on the reports, the seal captions, the tax method, the standard, and a unit's name, F1
# and activity class; a bad value is refused and changes nothing.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
k() { "$cli" --home "$home" "$@"; }

k install >/dev/null
k init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 0 --template 1 --unit 1:一般会計 >/dev/null
sqlite3 "$home/2016/koeki.db" < "$here/fixtures/small_corp/opening.sql"

k settings --name "公益財団法人 みどり会" --seal1 理事長 --seal2 事務局長 --tax simplified >"$home/out"
grep -qx "法人名: 公益財団法人みどり会" "$home/out" || fail "name (blanks removed as the window does): $(cat "$home/out")"
grep -qx "印欄2: 事務局長" "$home/out" || fail "seal caption"
k status | grep -cx "消費税: 簡易計算" >/dev/null || fail "tax method in status"
[ "$(sqlite3 "$home/2016/koeki.db" 'select 職印１||職印２ from head')" = "理事長事務局長" ] || fail "seals stored"
k settings --standard r6 >/dev/null
k status | grep -c "会計基準: 令和6年基準" >/dev/null || fail "standard"
k settings --standard auto >/dev/null

before=$(sqlite3 "$home/2016/koeki.db" .dump)
if k settings --tax sometimes 2>"$home/err"; then fail "a bad tax method was taken"; fi
grep -q -- "--tax には general、simplified、none" "$home/err" || fail "tax message: $(cat "$home/err")"
[ "$before" = "$(sqlite3 "$home/2016/koeki.db" .dump)" ] || fail "a refused setting changed the data path"

# The name set here is printed on a report.
k report trial-balance --unit 1 --format pdf -o "$home/tb.pdf" >/dev/null
pdftotext "$home/tb.pdf" - | grep -c "公益財団法人みどり会" >/dev/null || fail "the name on the printed report"

# A unit: a new one named with its class, an existing one renamed; the chart rows follow.
k unit-settings --unit 2 --name 公益目的事業会計 --f1 1 --activity 公1 | grep -cx "会計 2: 公益目的事業会計 \[公1\]" >/dev/null \
  || fail "unit 2 set"
k status | grep -c "2: 公益目的事業会計 \[公1\]" >/dev/null || fail "unit 2 in status"
[ "$(sqlite3 "$home/2016/koeki.db" 'select count(*) from Mkamoku where B_ID=2')" -gt 0 ] || fail "unit 2 has no chart rows"
k unit-settings --unit 1 --name 法人会計 >/dev/null
k status | grep -c "1: 法人会計" >/dev/null || fail "unit 1 renamed"
k unit-settings --unit 2 --activity none >/dev/null
if k status | grep -c "2: 公益目的事業会計 \[" >/dev/null; then fail "activity class not cleared"; fi
if k unit-settings --unit 2 --activity 公0 2>/dev/null; then fail "a bad activity class was taken"; fi
if k unit-settings --unit 5 --f1 2 2>"$home/err"; then fail "an unnamed unit was set"; fi
grep -q -- "--name" "$home/err" || fail "unnamed unit message"
echo "cli settings: ok"
