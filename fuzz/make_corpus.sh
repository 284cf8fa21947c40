#!/bin/bash
# Builds the seed corpus of a fuzz target in the folder given (made afresh).
#
#   fuzz/make_corpus.sh OUT_DIR [MORVEL_GEN [TARGET]]
#
# TARGET is morvel (the default), rules or summary; every input kept in
# fuzz/regressions/TARGET/ is a seed of its target.
#
# morvel: the sample data in examples/, the worked cases (when
# ../shared/cases is there), small generated files and a few hand-made
# files. A seed is the data file, the separator "\n~~~~\n", elements_race,
# the separator and county_names, and for some the separator, a rules file,
# the separator and the edits of the second run (see run_model.h). Big data
# files are cut down to the first records of each section, so that every
# seed stays below the fuzzer's length limit.
#
# rules: examples/rules.csv and hand-made rules files, some followed by the
# separator and figure bytes (see rules_model.h).
#
# summary: summaries written by the program (MORVEL_FREQ, by default
# morvel-freq beside MORVEL_GEN's folder) on shortened sample data, alone
# and in pairs, and small hand-made ones (see summary_model.h).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:?usage: make_corpus.sh OUT_DIR [MORVEL_GEN [TARGET]]}"
gen="${2:-$root/build-fuzz/tools/morvel-gen}"
target="${3:-morvel}"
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

# Every kept input of the target's.
keep_regressions() {
  local f
  for f in "$root/fuzz/regressions/$target"/*; do
    [ -f "$f" ] && cp "$f" "$out/regression-$(basename "$f")"
  done
  local name=morvel-fuzz
  [ "$target" = morvel ] || name="morvel-fuzz-$target"
  echo "make_corpus.sh: $(ls "$out" | wc -l) seeds of $name in $out"
}

case "$target" in
morvel) ;;
rules)
  cp "$ex/rules.csv" "$out/examples-rules"
  sed -e 's/^# \*,\*,/*,*,/' "$ex/rules.csv" > "$out/examples-rules-compared"
  printf 'report,element,measure,limit,level\r\n"Foster Care",07,invalid,0.0001%%,fail\r\n*,08a,not reported,100%%,warn\r\n' > "$out/hand-crlf"
  { printf 'report,element,measure,limit,level\n*,*,invalid,2%%,warn\n*,*,invalid,5%%,fail\nAdoption,*,invalid count,3,warn\n'
    printf 'Foster Care,3,unnamed counties,1%%,warn\nFoster Care,*,records,min 1,fail\n*,*,records,max 100,warn\n'
    printf '*,*,records change,10%%,warn\n*,*,records change,min 1%%,fail\n*,*,shift,5pp,warn\n*,07,shift,0.5pp,fail\n'
    printf '\n~~~~\n\x03\x40\x00\x00\x3c\x00\x00\x01\x05\x05\x00\x00\x02\x00\x00\x03\x01\x00\x00\x20\x00\x00\x07\x00\x01'
    printf '\x03\x20\x00\x00\x10\x00\x00\x02\x03\x00\x04\x00\x00\x01\x00\x00\x02\x00\x00\x00\x11\x00\x00\x03'; } > "$out/hand-figures"
  printf 'report,element,measure,limit,level\n"*"  ,  "1234" ,shift,1pp,warn,\n' > "$out/hand-refused"
  printf '# comment\n\nreport,element,measure,limit,level\n*,*,invalid,"2\n%%",warn\n"unclosed' > "$out/hand-quotes"
  keep_regressions
  exit 0
  ;;
summary)
  freq="${MORVEL_FREQ:-$(dirname "$gen")/../morvel-freq}"
  if [ -x "$freq" ]; then
    freq="$(cd "$(dirname "$freq")" && pwd)/$(basename "$freq")"
    cp "$ex/elements_race" "$ex/county_names" "$tmp/"
    shorten "$ex/input.txt" 3 > "$tmp/a.txt"
    shorten "$ex/input-next.txt" 4 > "$tmp/b.txt"
    (cd "$tmp" && "$freq" --summary a.json a.txt a-fc a-ad >/dev/null && "$freq" --summary b.json b.txt b-fc b-ad >/dev/null)
    cp "$tmp/a.json" "$out/examples-short"
    { cat "$tmp/a.json"; printf '\n~~~~\n'; cat "$tmp/b.json"; } > "$out/examples-pair"
  else
    echo "make_corpus.sh: no morvel-freq at $freq, written summaries left out" >&2
  fi
  head='{"format":"morvel-freq summary","version":1,"run_date":"2024-10-01T09:30","input":{"name":"a.txt","sha256":"00"},"reports":['
  fc='{"report":"Foster Care","state":"Louisiana","report_period":"202409","records":4,"sections":[
{"label":"3","title":"County","kind":"county","total":4,"not_reported":1,"reported":3,"invalid":{"count":1},
"rows":[{"row":"value","value":"22001","label":"A","count":2}]},
{"label":"08","title":"Race","kind":"race summary","total":4,"not_reported":0,"reported":4,"invalid":{"count":0},
"rows":[{"row":"summary","value":"Two or more","label":null,"count":3},{"row":"summary","value":"One","label":null,"count":4}]}]}'
  ad='{"report":"Adoption","state":"","report_period":"202409","records":9007199254740992,"sections":[
{"label":"07a","title":"Race a","kind":"flag","total":9007199254740992,"not_reported":1,"reported":9007199254740991,
"invalid":{"count":9007199254740990},"rows":[{"row":"band","value":"1-5","label":"","count":1}]}]}'
  printf '%s%s]}\n' "$head" "$fc" > "$out/hand-small"
  printf '%s%s,%s]}\n' "$head" "$fc" "$ad" > "$out/hand-large-counts"
  fc7='{"report":"Foster Care","state":"Louisiana","report_period":"202410","records":7,"sections":[
{"label":"3","title":"County","kind":"county","total":7,"not_reported":0,"reported":7,"invalid":{"count":2},
"rows":[{"row":"value","value":"22001","label":"A","count":1},{"row":"value","value":"22003","label":"","count":4}]},
{"label":"08","title":"Race","kind":"race summary","total":7,"not_reported":7,"reported":0,"invalid":{"count":0},"rows":[]},
{"label":"9","title":"New","kind":"code","total":7,"not_reported":7,"reported":0,"invalid":{"count":0},"rows":[]}]}'
  { printf '%s%s]}\n' "$head" "$fc"; printf '\n~~~~\n'; printf '%s%s,%s]}\n' "$head" "$ad" "$fc7"; } > "$out/hand-pair"
  printf '%s]}' "$head" > "$out/hand-empty"
  keep_regressions
  exit 0
  ;;
*)
  echo "make_corpus.sh: no fuzz target $target (morvel, rules or summary)" >&2
  exit 2
  ;;
esac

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



# With rules and edits: the standard rules with a fail rule broken, a digit
# changed, a line given twice and one dropped; the command line in another
# way and the state changed; rules the command line refuses.
{ cat "$tmp/ex5"; printf '\n~~~~\n'; cat "$ex/elements_race"; printf '\n~~~~\n'; cat "$ex/county_names"
  printf '\n~~~~\nreport,element,measure,limit,level\n*,*,invalid,0%%,fail\n*,*,shift,1pp,warn\n*,*,records change,min 1%%,warn\n'
  printf '\n~~~~\n\x00\x06\x03\x00\x14\x00\x07\x03\x04\x00\x00\x00\x00\x02\x05\x00\x00\x00\x00'; } > "$out/examples-compared"
{ cat "$tmp/ex5"; printf '\n~~~~\n'; cat "$ex/elements_race"; printf '\n~~~~\n'; cat "$ex/county_names"
  printf '\n~~~~\n'; cat "$ex/rules.csv"; printf '\n~~~~\n\x5d\x00\x02\x00\x00\x00\x34'; } > "$out/examples-other-state"
{ cat "$tmp/ex5"; printf '\n~~~~\n'; cat "$ex/elements_race"; printf '\n~~~~\n'; cat "$ex/county_names"
  printf '\n~~~~\nreport,element,measure,limit,level\n*,*,invalid,abc,warn\n\n~~~~\n\x23\x01\x03\x00\x00\x00\x00'; } > "$out/examples-rules-refused"

keep_regressions
