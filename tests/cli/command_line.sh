#!/usr/bin/env bash
# The command line refuses what it does not know instead of ignoring it: an unknown or misspelt
# option, an option of another command, a missing value (exit 2, naming the option); global options
# are taken anywhere on the line; every command and report prints its own help (exit 0) naming its
# options; a voucher range that finds nothing says which numbers are stored; a PDF without -o lands
# in the current folder under the report's name.
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")/.." && pwd)"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
k() { "$cli" --home "$home/h" "$@"; }

"$cli" --home "$home/h" install >/dev/null
k init --data-path 2016/ --fiscal-start 2016-04-01 --numbering 1 --template 1 --unit 1:一般会計 --unit 2:公益目的事業会計 >/dev/null
sqlite3 "$home/h/2016/koeki.db" < "$here/fixtures/small_corp/opening.sql"
iconv -f utf-8 -t cp932 "$here/fixtures/small_corp/vouchers.csv" > "$home/v.csv"
k import-vouchers "$home/v.csv" --unit 1 >/dev/null

# Each case: the expected exit status, a text stderr must hold, then the command line.
while IFS='|' read -r status text line; do
  [ -z "$status" ] && continue
  set +e
  # shellcheck disable=SC2086
  eval "k $line" >"$home/out" 2>"$home/err"
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "exit $got (not $status): $line: $(cat "$home/err")"
  grep -qF -- "$text" "$home/err" || fail "no \"$text\" in the message of: $line: $(cat "$home/err")"
done <<'EOF'
2|--form|compute --unit 1 --form 2016-05-01
2|--frmat|report trial-balance --unit 1 --frmat csv
2|--unit は status では使えません|status --unit 1
2|--mode は compute では使えません|compute --unit 1 --mode sync
2|--sub-accounts は report fund-ledger では使えません|report fund-ledger --unit 1 --sub-accounts --format csv
2|--unit に値がありません|compute --unit
2|--unit に値がありません|compute --unit --from 2016-04-01
2|--from-date に値がありません|maintenance delete --from-date
2|--home に値がありません|status --home --unit 1
2|不明なコマンドです: comptue|comptue --unit 1
2|不明な帳票です: trial-balanse|report trial-balanse --unit 1 --format csv
2|余分な引数です: extra|status extra
1|伝票番号 1～5 の伝票はありません。伝票番号は 10001～10021 です。|export-vouchers "$home/e.csv" --from 1 --to 5
1|伝票番号は 10001～10021 です。|report history --voucher 3 --format csv
1|伝票番号は 10001～10021 です。|history --voucher 3 --format csv
1|伝票番号 20-21 の伝票はありません。伝票番号は 10001～10021 です。|maintenance delete --vouchers 20-21
1|伝票番号は 10001～10021 です。|maintenance move-unit --vouchers 1-5 --to-unit 2
EOF
[ ! -e "$home/e.csv" ] || fail "an empty export was written"
k export-vouchers "$home/e.csv" --from 10001 --to 10005 >/dev/null
[ "$(grep -c '^1000[1-5],' "$home/e.csv")" -ge 5 ] || fail "export of stored numbers"

# Global options anywhere: --home after the command is the one taken.
mkdir -p "$home/h1"
KOEKI_HOME="$home/h1" "$cli" install >/dev/null
KOEKI_HOME="$home/h1" "$cli" status --home "$home/h" | grep -cF "プログラムディレクトリ: $home/h" >/dev/null || fail "--home after the command"
KOEKI_HOME="$home/h1" "$cli" report --home "$home/h" trial-balance --unit 1 --format csv | grep -c "^\"コード\"," >/dev/null \
  || fail "--home inside the report's options"

# Help: the general text exits 0 with --help and 2 without a command, and points to real help.
"$cli" --help >"$home/help" || fail "--help exit"
grep -q "report NAME --help" "$home/help" || fail "general help names report NAME --help"
if grep -q "report NAME の使い方" "$home/help"; then fail "help points to a text that does not exist"; fi
if "$cli" >/dev/null 2>&1; then fail "no command exits 0"; fi

# Every command of the general text and every report: its own help, exit 0, each option of its usage line listed.
check_help() { # $1 = words before --help
  # shellcheck disable=SC2086
  "$cli" $1 --help >"$home/h.txt" 2>"$home/h.err" || fail "$1 --help exits $?: $(cat "$home/h.err")"
  head -1 "$home/h.txt" | grep -qF "使い方: koeki-cli $1" || fail "$1 --help prints another text: $(head -1 "$home/h.txt")"
  for opt in $(head -1 "$home/h.txt" | grep -oE -- '(^| |\[)--[a-z0-9-]+' | tr -d ' ['); do
    grep -qE -- "^  $opt( |$)" "$home/h.txt" || fail "$1 --help does not list $opt"
  done
}
commands=$(grep -oE '^  koeki-cli [a-z-]+( [a-z][a-z-]*)?' "$home/help" | sed 's/^  koeki-cli //' | sort -u)
[ "$(echo "$commands" | wc -l)" -ge 30 ] || fail "too few commands in the general help"
while read -r c; do
  check_help "$c"
done <<<"$commands"
while IFS=$'\t' read -r name _; do
  check_help "report $name"
  grep -q -- "--format pdf|xlsx|csv" "$home/h.txt" || fail "report $name --help lacks --format"
done < <("$cli" --home "$home/h" report --list)

# -o is optional: a PDF without it lands in the current folder under the report's and unit's name.
(cd "$home" && k report trial-balance --unit 1 --format pdf >"$home/out")
grep -qF "trial-balance-1.pdf" "$home/out" || fail "the PDF's name is not said"
[ -s "$home/trial-balance-1.pdf" ] || fail "no PDF in the current folder"

# unit export makes its folder, as the chart export does.
k unit export "$home/new/unit1" --unit 1 >/dev/null || fail "unit export into a new folder"
[ -d "$home/new/unit1" ] || fail "unit export folder"

# init of a new data path without a template is refused, naming the templates, and creates nothing.
if k init --data-path 2017/ 2>"$home/err"; then fail "init without a template"; fi
grep -q -- "--template" "$home/err" && grep -q "3 令和6年基準" "$home/err" || fail "template message: $(cat "$home/err")"
[ ! -e "$home/h/2017" ] || fail "init without a template left a folder"
k init --data-path 2016/ >/dev/null || fail "choosing an existing data path again"
