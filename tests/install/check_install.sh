#!/bin/bash
# Installs the build into a temporary prefix (cmake --install) and checks
# what a user of the installed program meets.
#   check_install.sh BUILD run     the sample, copied to a folder of its own,
#                                  run by the installed program with the input's
#                                  name alone: the reference files come from
#                                  PREFIX/share/morvel-freq and the reports are
#                                  those of the build's program run beside the
#                                  sample's reference files
#   check_install.sh BUILD manual  the installed manual page renders with no
#                                  warning and names every option of --help
# Exit status 77 (skipped) where groff is missing.
set -euo pipefail
build="$(cd "$1" && pwd)"
mode="$2"
work=$(mktemp -d /tmp/morvel-install-XXXXXX)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
prefix="$(cd "$prefix" && pwd -P)"
program="$prefix/bin/morvel-freq"
fail() { echo "FAIL: $*"; exit 1; }

case "$mode" in
run)
  mkdir "$work/mine" "$work/expected"
  cp "$prefix/share/doc/morvel-freq/examples/input.txt" "$work/mine/"
  cp "$prefix/share/doc/morvel-freq/examples/"* "$work/expected/"
  cd "$work/mine"
  out=$("$program" input.txt </dev/null) || fail "the installed program failed: $out"
  [ "$(printf '%s\n' "$out" | sed -n 2p)" = "Reference files: $prefix/share/morvel-freq" ] ||
    fail "the run did not name the installed reference folder: $out"
  (cd "$work/expected" && "$build/morvel-freq" input.txt </dev/null >/dev/null) || fail "the build's program failed"
  for report in input-foster-care.txt input-adoption.txt; do
    [ -s "$report" ] || fail "no $report"
    # The first line is the run's date and time.
    cmp <(tail -n +2 "$report") <(tail -n +2 "$work/expected/$report") || fail "$report differs from the build's"
  done
  [ "$(ls)" = "$(printf 'input-adoption.txt\ninput-foster-care.txt\ninput.txt')" ] ||
    fail "the run left other files: $(ls)"
  "$program" --help | grep -q "share/morvel-freq" || fail "--help does not name share/morvel-freq"
  echo "the installed program ran the sample with $prefix/share/morvel-freq"
  ;;
manual)
  command -v groff >/dev/null || { echo "skipped: groff is not installed (apt-get install groff)"; exit 77; }
  page=$(ls "$prefix"/share/man/man1/morvel-freq.1* 2>/dev/null || true)
  [ "$(wc -w <<<"$page")" -eq 1 ] || fail "not one manual page in $prefix/share/man/man1: $page"
  source=$(zcat -f "$page")
  warnings=$(groff -man -ww -z <<<"$source" 2>&1) || fail "groff failed: $warnings"
  [ -z "$warnings" ] || fail "groff warns: $warnings"
  text=$(groff -man -Tutf8 -P-cbou <<<"$source" 2>/dev/null)
  options=$("$program" --help | grep -oE '^ +(-h, )?--[a-z-]+' | grep -oE -- '--[a-z-]+')
  [ "$(wc -l <<<"$options")" -ge 10 ] || fail "--help lists too few options: $options"
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text" || fail "the manual page does not name $option"
  done
  grep -qF -- "morvel-freq $("$program" --version | grep -oE '[0-9]+\.[0-9]+\.[0-9]+')" <<<"$text" ||
    fail "the manual page's version is not the program's"
  echo "the manual page renders with no warning and names every option"
  ;;
*) fail "unknown mode $mode" ;;
esac
