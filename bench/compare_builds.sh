#!/usr/bin/env bash
# Two builds of morvel-freq side by side, for a change that must cost
# nothing: each benchmark file (and a few options) run by OLD and NEW in
# turn, RUNS times each, with the page cache warm; prints the median times,
# their ratio, each build's peak resident memory, and whether their reports
# and outputs are the same bytes (the date line aside); then each build's
# instructions per record on the realistic 100k file (perf stat where the
# machine counts instructions, valgrind's callgrind otherwise).
#
#   bench/compare_builds.sh OLD_PROGRAM NEW_PROGRAM
#
# The data files are those bench/run_benchmark.sh generates into bench/data/
# (run it once first; DATA=dir reads them from another folder). RUNS=n runs
# of each build per case (default 9).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data="${DATA:-$root/bench/data}"
runs=${RUNS:-9}
old=$(realpath "$1")
new=$(realpath "$2")

cases=(
    "realistic-1m"
    "realistic-1m --overview o.html"
    "realistic-1m --tables t.csv --summary s.json --overview o.html"
    "unlisted-codes-1m"
    "unlisted-codes-1m --overview o.html"
    "adversarial-dates-1m"
    "adversarial-amounts-1m"
    "adversarial-fields-1m"
    "adversarial-fields-1m --tables t.csv"
    "adversarial-fields-1m --summary s.json"
)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/examples/elements_race" "$root/examples/county_names" "$scratch/"
mkdir -p "$scratch/old" "$scratch/new"
cp "$scratch/elements_race" "$scratch/county_names" "$scratch/old/"
cp "$scratch/elements_race" "$scratch/county_names" "$scratch/new/"

now() { date +%s.%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# run BUILD_DIR PROGRAM ARGS...: one timed run in its folder; prints seconds
# and the peak memory in KiB.
run() {
    local dir=$1 prog=$2
    shift 2
    rm -f "$dir"/fc.txt "$dir"/ad.txt "$dir"/t.csv "$dir"/s.json "$dir"/o.html
    local t0 t1
    t0=$(now)
    (cd "$dir" && /usr/bin/time -f %M -o rss "$prog" "$@" input.txt fc.txt ad.txt > stdout 2> stderr)
    t1=$(now)
    echo "$(echo "$t1 - $t0" | bc -l) $(cat "$dir/rss")"
}

# The outputs of a run, the date and run-date lines and the page's date left out.
outputs_of() {
    local dir=$1
    for f in fc.txt ad.txt t.csv s.json o.html stdout; do
        [[ -f "$dir/$f" ]] || continue
        echo "== $f"
        grep -v -e '^Date: ' -e '"run_date"' -e 'Run date' "$dir/$f" | sha256sum
    done
}

printf '%-52s %9s %9s %7s %10s %10s %s\n' case "old s" "new s" ratio "old MiB" "new MiB" same
for c in "${cases[@]}"; do
    read -r name opts <<< "$c"
    ln -sf "$data/$name.txt" "$scratch/old/input.txt"
    ln -sf "$data/$name.txt" "$scratch/new/input.txt"
    cat "$data/$name.txt" > /dev/null
    ot=() nt=() opeak=0 npeak=0
    for ((i = 0; i < runs; i++)); do
        # shellcheck disable=SC2086  # opts is a list of words
        read -r t m <<< "$(run "$scratch/old" "$old" $opts)"
        ot+=("$t"); ((m > opeak)) && opeak=$m
        # shellcheck disable=SC2086
        read -r t m <<< "$(run "$scratch/new" "$new" $opts)"
        nt+=("$t"); ((m > npeak)) && npeak=$m
    done
    om=$(printf '%s\n' "${ot[@]}" | median)
    nm=$(printf '%s\n' "${nt[@]}" | median)
    same=no
    [[ "$(outputs_of "$scratch/old")" == "$(outputs_of "$scratch/new")" ]] && same=yes
    printf '%-52s %9.3f %9.3f %7.3f %10.1f %10.1f %s\n' "$c" "$om" "$nm" "$(echo "$nm / $om" | bc -l)" \
        "$(echo "$opeak / 1024" | bc -l)" "$(echo "$npeak / 1024" | bc -l)" "$same"
done

# Instructions per record on the realistic 100k file.
records=$(grep -c -v -e '^\$' -e '^#' -e '^%' "$data/realistic-100k.txt" || true)
for side in old new; do
    prog=$old
    [[ $side == new ]] && prog=$new
    ln -sf "$data/realistic-100k.txt" "$scratch/$side/input.txt"
    if perf stat -x, -e instructions:u -o "$scratch/perf" true 2>/dev/null && ! grep -q 'not supported' "$scratch/perf"; then
        (cd "$scratch/$side" && perf stat -x, -e instructions:u -o perf "$prog" input.txt fc.txt ad.txt > /dev/null 2>&1)
        n=$(awk -F, '/instructions/ { print $1 }' "$scratch/$side/perf")
    else
        (cd "$scratch/$side" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$prog" input.txt fc.txt ad.txt \
            > /dev/null 2> callgrind)
        n=$(awk '/Collected :/ { print $4 }' "$scratch/$side/callgrind")
    fi
    printf '%s: %s instructions, %.1f per record\n' "$side" "$n" "$(echo "$n / $records" | bc -l)"
done
