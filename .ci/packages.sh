#!/bin/bash
# The packages, from the builds CI has already made: the .deb of build/ and
# the Windows zip of build-windows/ (with the page of build-web/). Lists
# each one's contents; installs the .deb on this machine, runs the sample
# with the installed program from another folder (the input's name alone,
# and the sample's answers at the prompts) against the reports of build/'s
# program, and removes the package again; checks the zip's files, its
# read-me's CR LF line ends and, under wine, runs its program on the sample.
# Usage: .ci/packages.sh  (from a clone's folder, after .ci/run's builds)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
work=$(mktemp -d /tmp/morvel-packages-XXXXXX)
installed=0
cleanup() {
  if [ "$installed" -eq 1 ]; then $SUDO dpkg -r morvel-freq >/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The reports of build/'s program, the first line (the run's date) left out.
same_reports() {  # FOLDER EXPECTED_FOLDER REPORT...
  local mine="$1" expected="$2" report
  shift 2
  for report in "$@"; do
    [ -s "$mine/$report" ] || fail "no $report in $mine"
    cmp <(tail -n +2 "$mine/$report" | tr -d '\r') <(tail -n +2 "$expected/$report") ||
      fail "$mine/$report is not build/morvel-freq's"
  done
}
mkdir "$work/expected"
cp examples/* "$work/expected/"
(cd "$work/expected" && "$root/build/morvel-freq" input.txt >/dev/null &&
  "$root/build/morvel-freq" <answers.txt >/dev/null)

echo "== the .deb (cpack in build/)"
rm -rf build/packages
(cd build && cpack >/dev/null)
deb=$(ls build/packages/morvel-freq_*.deb)
dpkg-deb --info "$deb" | sed -n 's/^ \(Package\|Version\|Depends\):/   \1:/p'
dpkg-deb --contents "$deb" | awk '{ print "   " $NF }'
dpkg-deb --field "$deb" Depends | grep -qw libssl3 || fail "the .deb does not depend on libssl3"
if dpkg -s morvel-freq >/dev/null 2>&1; then fail "morvel-freq is installed already; remove it first"; fi

echo "== dpkg -i, the sample from another folder, dpkg -r"
installed=1
$SUDO dpkg -i "$deb" >/dev/null
[ "$(command -v morvel-freq)" = /usr/bin/morvel-freq ] || fail "morvel-freq is not /usr/bin/morvel-freq"
man -w morvel-freq >/dev/null || fail "man finds no page for morvel-freq"
mkdir "$work/one-name" "$work/prompts"
cp /usr/share/doc/morvel-freq/examples/input.txt "$work/one-name/"
(cd "$work/one-name" && morvel-freq input.txt) | tee "$work/one-name.out"
grep -qx "Reference files: /usr/share/morvel-freq" "$work/one-name.out" || fail "the run did not use /usr/share/morvel-freq"
same_reports "$work/one-name" "$work/expected" input-foster-care.txt input-adoption.txt
cp /usr/share/doc/morvel-freq/examples/* "$work/prompts/"
(cd "$work/prompts" && morvel-freq <answers.txt >/dev/null)
same_reports "$work/prompts" "$work/expected" fc_report.txt adoption_report.txt
$SUDO dpkg -r morvel-freq >/dev/null
installed=0
for left in /usr/bin/morvel-freq /usr/share/morvel-freq /usr/share/doc/morvel-freq /usr/share/man/man1/morvel-freq.1*; do
  [ ! -e "$left" ] || fail "dpkg -r left $left"
done
echo "   installed, ran the sample as build/morvel-freq does, removed"

echo "== the Windows zip (cpack in build-windows/, the page of build-web/)"
page="$root/build-web/morvel-freq.html"
[ -f "$page" ] || fail "no web page at $page: build it first"
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DMORVEL_WEB_PAGE="$page" >/dev/null
cmake --build build-windows --target morvel-freq -j2 >/dev/null
rm -rf build-windows/packages
(cd build-windows && cpack >/dev/null)
version=$(sed -n 's/^project(morvel_freq VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
zip="build-windows/packages/morvel-freq-$version-windows.zip"
[ -f "$zip" ] || fail "no $zip"
unzip -l "$zip" | sed 's/^/   /'
top="morvel-freq-$version-windows"
expected_list=$(printf '%s\n' "$top/README.txt" "$top/county_names" "$top/elements_race" "$top/morvel-freq.exe" \
  "$top/morvel-freq.html" "$top/examples/answers.txt" "$top/examples/county_names" "$top/examples/elements_race" \
  "$top/examples/input-next.txt" "$top/examples/input.txt" "$top/examples/rules.csv" | sort)
[ "$(unzip -Z1 "$zip" | grep -v '/$' | sort)" = "$expected_list" ] || fail "the zip's files are not the expected ones"
unzip -q "$zip" -d "$work/zip"
cmp "$work/zip/$top/morvel-freq.html" "$page" || fail "the zip's page is not build-web's"
cmp "$work/zip/$top/morvel-freq.exe" build-windows/morvel-freq.exe || fail "the zip's program is not build-windows'"
readme="$work/zip/$top/README.txt"
lines=$(wc -l <"$readme")
[ "$lines" -gt 5 ] && [ "$(grep -c $'\r$' "$readme")" -eq "$lines" ] && [ "$(tail -c 2 "$readme" | od -An -c | tr -d ' ')" = '\r\n' ] ||
  fail "README.txt's lines do not all end with CR LF"
grep -q "morvel-freq $version for Windows" "$readme" || fail "README.txt does not name the version"
if command -v wine >/dev/null; then
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d" WINEPREFIX="$root/build-windows/wine-prefix"
  mkdir "$work/zip/mine"
  cp "$work/zip/$top/examples/input.txt" "$work/zip/mine/"
  # The reference files come from the .exe's folder, beside it in the zip.
  (cd "$work/zip/mine" && wine "$work/zip/$top/morvel-freq.exe" --no-pause input.txt </dev/null >"$work/wine.out" 2>"$work/wine.err")
  same_reports "$work/zip/mine" "$work/expected" input-foster-care.txt input-adoption.txt
  echo "   the zip's program ran the sample under wine with the reference files beside it"
fi
echo "== packages built, listed and run"
