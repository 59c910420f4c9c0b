#!/usr/bin/env bash
# The Debian package (make package) from the programs already built: it holds both programs, the
# manual page printed from koeki-cli's command table, the desktop entry and icon, the templates and
# the docs, and names the libraries and fonts it needs, so installing it pulls them.
set -euo pipefail
cli="$1"
build="$(cd "$(dirname "$cli")/.." && pwd)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The package is made of what the build made; a partial build (only some targets) cannot be packed.
for f in "$build/app/koeki" "$build/packaging/koeki-cli.1.gz"; do
  [ -e "$f" ] || { echo "SKIP: $f is not built (make test builds it)"; exit 77; }
done

cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; fail "cpack"; }
deb=$(ls "$out"/koeki_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$out/files"
for f in ./usr/bin/koeki ./usr/bin/koeki-cli ./usr/share/man/man1/koeki-cli.1.gz ./usr/share/applications/koeki.desktop \
         ./usr/share/icons/hicolor/scalable/apps/koeki.svg ./usr/share/icons/hicolor/256x256/apps/koeki.png \
         ./usr/share/koeki/templates/Data1/ ./usr/share/koeki/templates/Data3/ \
         ./usr/share/doc/koeki/README.md ./usr/share/doc/koeki/accounting-standards.md; do
  grep -qxF "$f" "$out/files" || fail "the package lacks $f"
done

dpkg-deb -I "$deb" >"$out/info"
depends=$(grep '^ Depends:' "$out/info")
for d in libqt6widgets6 libqt6gui6 libqt6core6 libqt6printsupport6 qt6-qpa-plugins libsqlite3-0 libicu72 libsodium23 \
         libxlsxwriter4 fonts-ipaexfont-gothic fonts-ipaexfont-mincho; do
  grep -q "$d" <<<"$depends" || fail "Depends does not name $d: $depends"
done
# Every library the programs link directly is named among the dependencies.
for lib in $(readelf -d "$build/app/koeki" "$cli" | grep -oE 'lib(Qt6[A-Za-z]+|sqlite3|icu[a-z0-9]+|sodium|xlsxwriter)\.so[.0-9]*' | sort -u); do
  pkg=$(dpkg -S "*/$lib" 2>/dev/null | head -1 | cut -d: -f1) || true
  [ -z "$pkg" ] || grep -q "$pkg" <<<"$depends" || fail "$lib comes from $pkg, which Depends does not name"
done

mkdir "$out/x"
dpkg-deb -x "$deb" "$out/x"
desktop="$out/x/usr/share/applications/koeki.desktop"
grep -qx "Name=Koeki 公益法人会計" "$desktop" || fail "desktop entry name"
grep -qx "Categories=Office;Finance;" "$desktop" || fail "desktop entry categories"
grep -qx "Icon=koeki" "$desktop" && grep -qx "Exec=koeki" "$desktop" || fail "desktop entry icon and program"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "desktop entry invalid"; fi

# The manual page names every command and every report, and man can read it.
zcat "$out/x/usr/share/man/man1/koeki-cli.1.gz" >"$out/page"
for c in install init settings unit-settings import-vouchers compute "maintenance replace-code" "budget import" "history verify"; do
  grep -q "^\.SS $(sed 's/-/\\\\-/g' <<<"$c")\$" "$out/page" || fail "the manual page lacks $c"
done
while IFS=$'\t' read -r name _; do
  grep -q "^\.SS report $(sed 's/-/\\\\-/g' <<<"$name")\$" "$out/page" || fail "the manual page lacks report $name"
done < <("$cli" report --list 2>/dev/null || true)
if command -v man >/dev/null; then
  MANWIDTH=100 man -l "$out/x/usr/share/man/man1/koeki-cli.1.gz" >"$out/man.txt" 2>"$out/man.err" || fail "man cannot show the page"
  grep -q "koeki-cli" "$out/man.txt" || fail "man shows no page"
  [ ! -s "$out/man.err" ] || fail "man warns: $(cat "$out/man.err")"
fi
"$out/x/usr/bin/koeki-cli" --help >"$out/help" || fail "the packed koeki-cli runs"
grep -q "^使い方: koeki-cli" "$out/help" || fail "the packed koeki-cli prints its help"

# On this Debian, apt would find every dependency (simulated: nothing is installed).
if [ -n "$(ls /var/lib/apt/lists/ 2>/dev/null | grep -v -e lock -e partial -e auxfiles)" ]; then
  apt-get -s install "$deb" >"$out/apt" 2>&1 || { cat "$out/apt"; fail "apt cannot resolve the package's dependencies"; }
fi
echo "cli package: ok"
