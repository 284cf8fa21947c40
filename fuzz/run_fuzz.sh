#!/bin/bash
# Builds morvel-fuzz (clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# in build-fuzz/) and fuzzes the program for the given number of seconds:
#
#   fuzz/run_fuzz.sh SECONDS
#
# The working corpus is kept in build-fuzz/corpus between runs and seeded
# afresh each run by fuzz/make_corpus.sh. A crash, a sanitizer report, a
# timeout or a failed check stops the run with a non-zero status and leaves
# the input in build-fuzz/artifacts/; copy it into fuzz/regressions/ so that
# the test suite replays it. The run ends by printing the executions and the
# coverage reached (cov: edges, ft: features).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:?usage: run_fuzz.sh SECONDS}"
build="${MORVEL_FUZZ_BUILD:-$root/build-fuzz}"
cd "$root"
# Every run makes its scratch folder under TMPDIR; memory is fastest.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

cmake -S . -B "$build" -DMORVEL_FUZZ=ON -DMORVEL_TESTS=OFF -DCMAKE_CXX_COMPILER=clang++ \
  -DMORVEL_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target morvel-fuzz morvel-gen >/dev/null

fuzz/make_corpus.sh "$build/seeds" "$build/tools/morvel-gen"
mkdir -p "$build/corpus" "$build/artifacts"
log="$build/fuzz.log"

set +e
"$build/fuzz/morvel-fuzz" "$build/corpus" "$build/seeds" \
  -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=2048 \
  -dict="$root/fuzz/morvel.dict" -artifact_prefix="$build/artifacts/" \
  -print_final_stats=1 >"$log" 2>&1
status=$?
set -e

last="$(grep -E '^#[0-9]+' "$log" | tail -1 || true)"
echo "fuzzing log: $log"
echo "last status line: $last"
echo "executions: $(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)" \
     "in $(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1) seconds"
echo "coverage: cov $(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last") edges," \
     "ft $(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last") features," \
     "corpus $(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$last")"
if [ "$status" -ne 0 ]; then
  echo "FUZZING FOUND A PROBLEM (status $status); inputs in $build/artifacts/:" >&2
  ls "$build/artifacts" >&2
  grep -E 'ERROR|check failed|SUMMARY|deadly|timeout' "$log" | head -20 >&2
fi
exit "$status"
