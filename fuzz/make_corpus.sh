#!/bin/bash
# Builds the seed corpus of morvel-fuzz in the folder given (made afresh):
# the sample data in examples/, the worked cases (when ../shared/cases is
# there), small generated files, a few hand-made files and every input kept
# in fuzz/regressions/.
#
#   fuzz/make_corpus.sh OUT_DIR [MORVEL_GEN]
#
# A seed is the data file, the separator "\n~~~~\n", elements_race, the
# separator and county_names (see morvel_fuzz.cpp). Big data files are cut
# down to the first records of each section, so that every seed stays below
# the fuzzer's length limit.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: make_corpus.sh OUT_DIR [MORVEL_GEN]}"
gen="${2:-$root/build-fuzz/tools/morvel-gen}"
cases="${MORVEL_SHARED_CASES:-$root/../shared/cases}"

rm -rf "$out"
mkdir -p "$out"

# Keeps marker, dropped and end lines and the first $2 records of every section.
shorten() {
  awk -v keep="$2" '
    /^[@$]/ { print; drop = 1; n = 0; next }
    drop    { print; drop = 0; next }
    /^[#%]/ { print; next }
    n < keep { print; n++ }' "$1"
}

# seed NAME DATA ELEMENTS COUNTIES
seed() {
  { cat "$2"; printf '\n~~~~\n'; cat "$3"; printf '\n~~~~\n'; cat "$4"; } > "$out/$1"
}

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ex="$root/examples"

seed examples "$ex/input.txt" "$ex/elements_race" "$ex/county_names"
shorten "$ex/input.txt" 5 > "$tmp/ex5"
seed examples-short "$tmp/ex5" "$ex/elements_race" "$ex/county_names"

if [ -d "$cases" ]; then
  for c in "$cases"/*/; do
    [ -f "$c/input.txt" ] || continue
    name="case-$(basename "$c")"
    shorten "$c/input.txt" 60 > "$tmp/$name"
    seed "$name" "$tmp/$name" "$c/elements_race" "$c/county_names"
    shorten "$c/input.txt" 4 > "$tmp/$name-4"
    seed "$name-short" "$tmp/$name-4" "$c/elements_race" "$c/county_names"
  done
fi

if [ -x "$gen" ]; then
  for n in 1 4 12 40; do
    "$gen" --seed "$n" "$n" > "$tmp/gen$n"
    seed "gen-$n" "$tmp/gen$n" "$ex/elements_race" "$ex/county_names"
  done
  "$gen" --seed 7 --adversarial-dates 16 > "$tmp/gen-dates"
  seed gen-dates "$tmp/gen-dates" "$ex/elements_race" "$ex/county_names"
  "$gen" --seed 8 --adversarial-amounts 16 > "$tmp/gen-amounts"
  seed gen-amounts "$tmp/gen-amounts" "$ex/elements_race" "$ex/county_names"
else
  echo "make_corpus.sh: no morvel-gen at $gen, generated seeds left out" >&2
fi

# Hand-made: sections in the other order, marker lines only, a marker on the
# last line, line ends of every kind, and no reference files at all.
printf '$A\ndropped\r\n22x\r\n#\n@F\ndropped\n22 202409\r' > "$tmp/h1"
seed hand-reverse "$tmp/h1" "$ex/elements_race" "$ex/county_names"
printf '@\n$\n@\n$\n#\n%%\n$' > "$tmp/h2"
seed hand-markers "$tmp/h2" "$ex/elements_race" "$ex/county_names"
printf 'F 03 \x00title\nA 07x\rtitle\r\n' > "$tmp/h3e"
printf '22001 \n22 02 N\r\n99999\n' > "$tmp/h3c"
head -3 "$ex/input.txt" > "$tmp/h3"
seed hand-references "$tmp/h3" "$tmp/h3e" "$tmp/h3c"
head -4 "$ex/input.txt" > "$out/no-references"

if [ -d "$root/fuzz/regressions" ]; then
  for f in "$root"/fuzz/regressions/*; do
    [ -f "$f" ] && cp "$f" "$out/regression-$(basename "$f")"
  done
fi
echo "make_corpus.sh: $(ls "$out" | wc -l) seeds in $out"
