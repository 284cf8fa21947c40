#!/usr/bin/env bash
# Benchmark of morvel-freq on generated data files.
#
#   bench/run_benchmark.sh
#
# Builds the project in Release (build-bench/), generates the data files into
# bench/data/ when they are missing (they are kept between runs, and made anew
# when tools/generate_data.cpp changes), then for every file runs the program
# and `wc -l` RUNS times each (default 9) with the page cache warm,
# alternating, and prints the median times, their ratio, records per second
# and the program's peak resident memory; the ratio of every run on the
# realistic 1M file; the linearity time(1M) / time(100k); the other files
# against the realistic one; the realistic 1M file with --invalid-list and
# with --summary against the plain run; the bytes of peak memory per
# distinct invalid text above the realistic file's peak; and the program's
# instructions per record on the 100k file, from `perf stat` where the
# machine counts instructions, from valgrind's callgrind otherwise (total
# instructions of the run / records).
#
# Files: realistic 100k and 1M; many unlisted codes (a digit 0-5 in every
# one-character code column); (a) a distinct invalid date in every record;
# (b) every amount distinct; (c) every date and value field of every record
# an invalid text of its own (reported without a target).
#
# Every figure is given at the program's thread count (MORVEL_THREADS when
# set, else the program's own choice: one part per processor, at most 8,
# fewer where a section's texts pile up) and again at 1 thread
# (MORVEL_THREADS=1, the labels ending in "@1"); also --overview on the
# realistic and the unlisted-codes file, and --summary beside
# `openssl dgst -sha256` of the file alone, in the same alternation.
#
# Environment:
#   RUNS=n        runs of each command per file (default 9)
#   SKIP_BUILD=1  use what build-bench/ holds, do not build
#   NO_GNU_TIME=1 measure memory with bench/peak_rss.cpp even where /usr/bin/time exists
#   NO_INSTRUCTIONS=1 skip counting instructions
#   DATA=dir      the data files' folder (default bench/data)
#   PROGRAM=path  measure this morvel-freq in place of build-bench's (another
#                 build, for before and after)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build-bench"
data="${DATA:-$root/bench/data}"
runs=${RUNS:-9}

log() { printf '%s\n' "$*" >&2; }

# --- build -----------------------------------------------------------------

prog="${PROGRAM:-$build/morvel-freq}"
gen="$build/tools/morvel-gen"
if [[ "${SKIP_BUILD:-0}" != 1 ]]; then
    if [[ -f "$root/CMakeLists.txt" ]]; then
        log "== building $build (Release)"
        if ! { cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
               cmake --build "$build" -j2 >/dev/null; }; then
            log "warning: the project did not build; running what exists"
        fi
    fi
    if [[ ! -x "$gen" ]]; then
        # The project does not build the generator (yet): build tools/ on its own.
        gen="$build/tools-standalone/morvel-gen"
        cmake -S "$root/tools" -B "$build/tools-standalone" -DCMAKE_BUILD_TYPE=Release >/dev/null
        cmake --build "$build/tools-standalone" -j2 >/dev/null
    fi
fi
[[ -x "$gen" ]] || gen="$build/tools-standalone/morvel-gen"
[[ -x "$gen" ]] || { log "error: no morvel-gen in $build"; exit 1; }
have_prog=1
if [[ ! -x "$prog" ]]; then
    have_prog=0
    log "warning: $prog does not exist; only generation and wc -l are measured"
fi

# --- data files --------------------------------------------------------------

# name, foster care records, generator options
files=(
    "realistic-100k 100000"
    "realistic-1m 1000000"
    "unlisted-codes-1m 1000000 --unlisted-codes"
    "adversarial-amounts-1m 1000000 --adversarial-amounts"
    "adversarial-dates-1m 1000000 --adversarial-dates"
    "adversarial-fields-1m 1000000 --adversarial-fields"
)

mkdir -p "$data"
stamp="$data/generator.sha256"
gen_hash=$(sha256sum "$root/tools/generate_data.cpp" | cut -d' ' -f1)
if [[ ! -f "$stamp" || "$(cat "$stamp")" != "$gen_hash" ]]; then
    rm -f "$data"/*.txt
    printf '%s\n' "$gen_hash" > "$stamp"
fi
for entry in "${files[@]}"; do
    read -r name n opts <<< "$entry"
    if [[ ! -s "$data/$name.txt" ]]; then
        log "== generating $name.txt"
        # shellcheck disable=SC2086  # opts is a list of words
        "$gen" --seed 1 $opts "$n" > "$data/$name.txt.part"
        mv "$data/$name.txt.part" "$data/$name.txt"
    fi
done

# --- measuring ---------------------------------------------------------------

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp "$root/examples/elements_race" "$root/examples/county_names" "$scratch/"

now() { date +%s.%N; }

# peak_rss_kib FILE: the peak resident set size that /usr/bin/time -v wrote.
peak_rss_kib() { awk -F': *' '/Maximum resident set size/ { print $2 }' "$1"; }

if [[ -x /usr/bin/time && "${NO_GNU_TIME:-0}" != 1 ]]; then
    # run_measured RSSFILE CMD...: runs CMD under /usr/bin/time -v.
    run_measured() {
        local out=$1
        shift
        /usr/bin/time -v -o "$out" "$@"
    }
else
    # Without /usr/bin/time: a small launcher that reads the child's getrusage.
    c++ -O2 -o "$build/peak_rss" "$root/bench/peak_rss.cpp"
    run_measured() { "$build/peak_rss" "$@"; }
fi

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A prog_time wc_time rss records run_ratios distinct_invalid digest_time
# The program's thread count, and the run's: every label is measured at
# both, the second under its label and "@1".
threads=${MORVEL_THREADS:-$(n=$(nproc); echo $((n < 8 ? n : 8)))}
run_threads=${MORVEL_THREADS:-}
with_digest=0
failed=0
# measure LABEL NAME [OPTION...]: RUNS runs of the program (with the options,
# its outputs in the scratch folder) and of `wc -l` on data file NAME,
# alternating; the medians, every run's ratio and the peak memory go under
# LABEL.
measure() {
    local label=$1 name=$2
    shift 2
    local file="$data/$name.txt"
    records[$label]=${records[$name]}
    ln -sf "$file" "$scratch/input.txt"
    cat "$file" > /dev/null  # warm the page cache
    log "== $label: $runs runs of each"
    local pt=() wt=() dt=() ratios=() peak=0 i status t0 t1 kib
    for ((i = 0; i < runs; i++)); do
        if ((have_prog)); then
            rm -f "$scratch/fc.txt" "$scratch/ad.txt" "$scratch/extra"
            t0=$(now)
            status=0
            (cd "$scratch" && run_measured "$scratch/rss" env ${run_threads:+"MORVEL_THREADS=$run_threads"} "$prog" "$@" input.txt fc.txt ad.txt > stdout 2> stderr) || status=$?
            t1=$(now)
            if ((status != 0)) || [[ ! -s "$scratch/fc.txt" || ! -s "$scratch/ad.txt" ]]; then
                log "error: morvel-freq $* on $name: status $status, reports:" \
                    "$(wc -c < "$scratch/fc.txt" 2>/dev/null || echo none)" \
                    "$(wc -c < "$scratch/ad.txt" 2>/dev/null || echo none) bytes"
                sed 's/^/  stderr: /' "$scratch/stderr" >&2 || true
                failed=1
            fi
            pt+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
            kib=$(peak_rss_kib "$scratch/rss"); kib=${kib:-0}
            ((kib > peak)) && peak=$kib
        fi
        t0=$(now)
        run_measured "$scratch/rss-wc" wc -l "$file" > /dev/null
        t1=$(now)
        wt+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
        if ((with_digest)); then
            t0=$(now)
            openssl dgst -sha256 "$file" > /dev/null
            t1=$(now)
            dt+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')")
        fi
        if ((have_prog)); then
            ratios+=("$(awk -v p="${pt[-1]}" -v w="${wt[-1]}" 'BEGIN { printf "%.2f", p / w }')")
        fi
    done
    run_ratios[$label]="${ratios[*]:-}"
    wc_time[$label]=$(printf '%s\n' "${wt[@]}" | median)
    if ((with_digest)); then digest_time[$label]=$(printf '%s\n' "${dt[@]}" | median); fi
    if ((have_prog)); then
        prog_time[$label]=$(printf '%s\n' "${pt[@]}" | median)
        rss[$label]=$peak
    fi
}

# count_distinct_invalid NAME: the invalid texts of both reports of data file
# NAME (the `invalid` rows of its frequency tables), each distinct in its
# element.
count_distinct_invalid() {
    ln -sf "$data/$1.txt" "$scratch/input.txt"
    rm -f "$scratch/tables.csv"
    (cd "$scratch" && "$prog" --tables tables.csv input.txt fc.txt ad.txt > /dev/null 2>&1) || true
    awk -F, '$4 == "invalid"' "$scratch/tables.csv" 2>/dev/null | wc -l
}

extra_labels=("realistic-1m --invalid-list" "realistic-1m --overview" "unlisted-codes-1m --overview"
              "realistic-1m --summary")
for at in "$threads" 1; do
    tail=""
    # The program's own count, as a user runs it, unless MORVEL_THREADS is set.
    [[ "$at" == "$threads" ]] || { tail=" @1"; run_threads=1; }
    for entry in "${files[@]}"; do
        read -r name n _ <<< "$entry"
        records[$name]=$(( n + n / 4 ))
        records[$name$tail]=${records[$name]}
        measure "$name$tail" "$name"
        if ((have_prog)) && [[ -z "$tail" ]]; then distinct_invalid[$name]=$(count_distinct_invalid "$name"); fi
    done
    for extra in "${extra_labels[@]}"; do
        read -r name option <<< "$extra"
        records[$extra$tail]=${records[$name]}
        [[ "$option" == --summary ]] && with_digest=1
        measure "$extra$tail" "$name" "$option" extra
        with_digest=0
    done
    [[ "$at" == 1 ]] && break
done

# same_outputs NAME: whether the reports of data file NAME at the thread
# count (forced) and at the program's own count are those at 1 thread,
# byte for byte after their date line.
same_outputs() {
    ln -sf "$data/$1.txt" "$scratch/input.txt"
    local at f
    for at in "$threads" 1; do
        (cd "$scratch" && MORVEL_THREADS=$at "$prog" input.txt "fc$at.txt" "ad$at.txt" > /dev/null 2>&1) || return 1
    done
    # And the program's own count, which may take fewer parts than processors.
    (cd "$scratch" && env -u MORVEL_THREADS "$prog" input.txt fcd.txt add.txt > /dev/null 2>&1) || return 1
    cmp -s <(tail -n +2 "$scratch/fcd.txt") <(tail -n +2 "$scratch/fc1.txt") || return 1
    cmp -s <(tail -n +2 "$scratch/add.txt") <(tail -n +2 "$scratch/ad1.txt") || return 1
    for f in fc ad; do
        cmp -s <(tail -n +2 "$scratch/${f}$threads.txt") <(tail -n +2 "$scratch/${f}1.txt") || return 1
    done
}

# --- report ------------------------------------------------------------------

labels=()
for tail in "" " @1"; do
    [[ -n "$tail" && "$threads" == 1 ]] && break
    for entry in "${files[@]}"; do
        read -r name _ <<< "$entry"
        labels+=("$name$tail")
    done
    for extra in "${extra_labels[@]}"; do labels+=("$extra$tail"); done
done

echo
echo "morvel-freq benchmark, median of $runs runs, each alternating with wc -l ($(date '+%Y-%m-%d %H:%M'), $(nproc) cpus)"
echo "threads: $threads (labels ending in @1: MORVEL_THREADS=1)"
printf '%-28s %9s %10s %10s %8s %12s %10s\n' \
    file records program_s wc_l_s ratio records/s peak_MiB
for label in "${labels[@]}"; do
    if ((have_prog)); then
        awk -v f="$label" -v r="${records[$label]}" -v p="${prog_time[$label]}" \
            -v w="${wc_time[$label]}" -v m="${rss[$label]}" 'BEGIN {
            printf "%-28s %9d %10.4f %10.4f %8.2f %12.0f %10.2f\n", f, r, p, w, p / w, r / p, m / 1024 }'
    else
        awk -v f="$label" -v r="${records[$label]}" -v w="${wc_time[$label]}" 'BEGIN {
            printf "%-28s %9d %10s %10.4f %8s %12s %10s\n", f, r, "-", w, "-", "-", "-" }'
    fi
done
echo
if ((have_prog)); then
    echo "ratio to wc -l of every run:"
    for label in "${labels[@]}"; do
        printf '  %-28s %s\n' "$label" "${run_ratios[$label]}"
    done
    echo
    # figures TAIL: the targets' figures of the runs under labels ending in TAIL.
    figures() {
        local t=$1
        echo "at ${2} thread(s):"
        awk -v b="${prog_time[realistic-1m$t]}" -v w="${wc_time[realistic-1m$t]}" -v a="${prog_time[realistic-100k$t]}" \
            -v u="${prog_time[unlisted-codes-1m$t]}" -v l="${prog_time[realistic-1m --invalid-list$t]}" \
            -v o="${prog_time[realistic-1m --overview$t]}" -v uo="${prog_time[unlisted-codes-1m --overview$t]}" \
            -v s="${prog_time[realistic-1m --summary$t]}" -v d="${digest_time[realistic-1m --summary$t]}" \
            -v m="${rss[realistic-1m$t]}" 'BEGIN {
            printf "  realistic-1m / wc -l:                       %6.2f   (target <= 2)\n", b / w
            printf "  unlisted-codes-1m / realistic-1m:           %6.2f   (target <= 1)\n", u / b
            printf "  --overview / plain run (realistic-1m):      %6.2f   (target <= 1.15)\n", o / b
            printf "  --overview / plain run (unlisted-codes-1m): %6.2f   (target <= 1.15)\n", uo / u
            printf "  --invalid-list / plain run (realistic-1m):  %6.2f   (target <= 1.5)\n", l / b
            big = b > d ? b : d
            printf "  --summary / max(plain run, openssl dgst -sha256 %.4f s): %6.2f   (target <= 1.1)\n", d, s / big
            printf "  peak memory on realistic-1m:                %6.2f MiB   (target <= 16)\n", m / 1024
            printf "  linearity time(1M) / time(100k):            %6.2f\n", b / a }'
        for hostile in "adversarial-dates-1m (a) 2" "adversarial-amounts-1m (b) 2" "adversarial-fields-1m (c) -"; do
            read -r name tag target <<< "$hostile"
            awk -v t="${prog_time[$name$1]}" -v b="${prog_time[realistic-1m$1]}" -v m="${rss[$name$1]}" \
                -v mb="${rss[realistic-1m$1]}" -v d="${distinct_invalid[$name]}" -v db="${distinct_invalid[realistic-1m]}" \
                -v m1="${rss[$name @1]:-}" -v name="$name" -v tag="$tag" -v target="$target" 'BEGIN {
                extra = d - db
                per_text = extra > 0 ? (m - mb) * 1024 / extra : 0
                ns = extra > 0 ? (t - b) * 1e9 / extra : 0
                printf "  %s %-22s / realistic-1m: %6.2f%s", tag, name, t / b,
                    target == "-" ? " (no target)" : "   (target <= " target ")"
                # (b) holds distinct valid amounts, not invalid texts.
                if (tag != "(b)")
                    printf "; %d distinct invalid texts above the realistic file, %.1f bytes of peak memory%s and %.0f ns each",
                        extra, per_text, tag == "(a)" ? " (target <= 24)" : "", ns
                if (m1 != "") printf "; peak memory %.1f MiB, %.2fx the 1-thread run (target <= 1.25)", m / 1024, m / m1
                printf "\n" }'
        done
    }
    for entry in "${files[@]}"; do
        read -r name _ <<< "$entry"
        if same_outputs "$name"; then same="identical"; else same="DIFFERENT"; failed=1; fi
        echo "reports of $name at $threads and at 1 thread: $same"
    done
    figures "" "$threads"
    if [[ "$threads" != 1 ]]; then
        figures " @1" 1
        echo "speed-up of $threads threads over 1 (time at 1 / time at $threads):"
        for label in "${labels[@]}"; do
            [[ "$label" == *" @1" ]] && continue
            awk -v f="$label" -v one="${prog_time[$label @1]}" -v n="${prog_time[$label]}" 'BEGIN {
                printf "  %-32s %6.2f\n", f, one / n }'
        done
    fi
    if [[ "${NO_INSTRUCTIONS:-0}" != 1 ]]; then
        # Instructions of one whole run on the 100k file, divided by its records.
        file="$data/realistic-100k.txt"
        ln -sf "$file" "$scratch/input.txt"
        rm -f "$scratch/fc.txt" "$scratch/ad.txt"
        instructions="" how=""
        if perf stat -x, -e instructions:u true 2> "$scratch/perf-probe" >/dev/null &&
           ! grep -q "not supported\|not counted" "$scratch/perf-probe"; then
            (cd "$scratch" && perf stat -x, -e instructions:u -o perf-out "$prog" input.txt fc.txt ad.txt > /dev/null 2>&1) &&
                instructions=$(awk -F, '/instructions/ { print $1 }' "$scratch/perf-out") && how="perf stat"
        elif command -v valgrind > /dev/null; then
            (cd "$scratch" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$prog" input.txt fc.txt ad.txt \
                > /dev/null 2> callgrind-err) &&
                instructions=$(awk '/Collected :/ { print $4 }' "$scratch/callgrind-err") && how="callgrind"
        fi
        if [[ -n "$instructions" ]]; then
            awk -v i="$instructions" -v r="${records[realistic-100k]}" -v h="$how" 'BEGIN {
                printf "instructions per record on realistic-100k:  %6.0f   (%d instructions by %s)\n", i / r, i, h }'
        else
            echo "instructions per record: not measured (no perf stat counting instructions, no valgrind)"
        fi
    fi
fi
awk -v a="${wc_time[realistic-100k]}" -v b="${wc_time[realistic-1m]}" 'BEGIN {
    printf "wc -l linearity time(1M) / time(100k):      %6.2f\n", b / a }'
exit "$failed"
