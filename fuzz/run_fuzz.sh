#!/bin/bash
# Builds a fuzz target (clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# in build-fuzz/) and fuzzes it for the given number of seconds:
#
#   fuzz/run_fuzz.sh SECONDS [TARGET [LIBFUZZER_OPTION...]]
#
# TARGET is morvel (the default: morvel-fuzz, two whole runs of the program
# with every option), rules (morvel-fuzz-rules, hostile rules files) or
# summary (morvel-fuzz-summary, hostile summaries). Options after the
# target go to libFuzzer as they are (-seed=1, say).
#
# Each target's working corpus is kept in build-fuzz/corpus (morvel) or
# build-fuzz/corpus-TARGET between runs and seeded afresh each run by
# fuzz/make_corpus.sh. A crash, a sanitizer report, a timeout or a failed
# check stops the run with a non-zero status and leaves the input in
# build-fuzz/artifacts (morvel) or build-fuzz/artifacts-TARGET; copy it into
# fuzz/regressions/TARGET/ so that the test suite replays it. The run ends
# by printing the executions and the coverage reached (cov: edges, ft:
# features).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
usage="usage: run_fuzz.sh SECONDS [morvel|rules|summary [LIBFUZZER_OPTION...]]"
seconds="${1:?$usage}"
target="${2:-morvel}"
shift $(($# < 2 ? $# : 2))
build="${MORVEL_FUZZ_BUILD:-$root/build-fuzz}"
cd "$root"
# Every run of morvel-fuzz makes its scratch folder under TMPDIR; memory is fastest.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

case "$target" in
morvel)  binary=morvel-fuzz;         suffix="";         max_len=65536;  dict=morvel.dict;  needs="morvel-gen" ;;
rules)   binary=morvel-fuzz-rules;   suffix="-rules";   max_len=16384;  dict=rules.dict;   needs="" ;;
summary) binary=morvel-fuzz-summary; suffix="-summary"; max_len=262144; dict=summary.dict; needs="morvel-gen morvel-freq" ;;
*) echo "$usage" >&2; exit 2 ;;
esac

cmake -S . -B "$build" -DMORVEL_FUZZ=ON -DMORVEL_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ \
  -DMORVEL_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# shellcheck disable=SC2086
cmake --build "$build" -j"$(nproc)" --target "$binary" $needs >/dev/null

fuzz/make_corpus.sh "$build/seeds$suffix" "$build/tools/morvel-gen" "$target"
corpus="$build/corpus$suffix"
artifacts="$build/artifacts$suffix"
mkdir -p "$corpus" "$artifacts"
log="$build/fuzz$suffix.log"

set +e
"$build/fuzz/$binary" "$corpus" "$build/seeds$suffix" \
  -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
  -dict="$root/fuzz/$dict" -artifact_prefix="$artifacts/" \
  -print_final_stats=1 "$@" >"$log" 2>&1
status=$?
set -e

last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
echo "$binary fuzzing log: $log"
echo "last status line: $last"
# With -fork the status lines give the executions and the time ("#N: ... time: Ss").
executions="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
[ -n "$executions" ] || executions="$(sed -n 's/^#\([0-9]*\).*/\1/p' <<<"$last")"
elapsed="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)"
[ -n "$elapsed" ] || elapsed="$(sed -n 's/.* time: \([0-9]*\)s.*/\1/p' <<<"$last")"
echo "executions: $executions in $elapsed seconds"
echo "coverage: cov $(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last") edges," \
     "ft $(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last") features," \
     "corpus $(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")"
if [ "$status" -ne 0 ]; then
  echo "FUZZING FOUND A PROBLEM (status $status); inputs in $artifacts/:" >&2
  ls "$artifacts" >&2
  grep -E 'ERROR|check failed|SUMMARY|deadly|timeout' "$log" | head -20 >&2
fi
exit "$status"
