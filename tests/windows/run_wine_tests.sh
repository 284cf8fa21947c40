#!/bin/bash
# Tests of the Windows build, on Linux. Cross-builds morvel-freq.exe with
# mingw-w64 (warnings are errors) into build-windows/, checks that it imports
# only system DLLs, and runs under wine:
#   - the Windows unit tests (tests/windows, through ctest);
#   - every worked case of ../shared/cases, the sample run of examples/ and
#     the generated file of tests/data/generated, compared byte for byte
#     with the expected files with every line feed written as CR LF;
#   - a table of runs on report names, Ctrl-Z bytes, Windows file names,
#     console line ends and exit statuses;
#   - the input's name alone (names made, reference files in each of the
#     three folders) and the wait for Enter in a console window of its own;
#   - the tables, the overview page, the summary and the comparison against
#     the Linux build's;
#   - rules: the verdict against the Linux build's, %ERRORLEVEL% in a .bat
#     file for each verdict, and the manual's .bat example.
# Usage: tests/windows/run_wine_tests.sh [LINUX_BINARY]
# LINUX_BINARY (default build/morvel-freq) is the Linux build whose reports
# the Windows runs must match where no expected file is kept.
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
linux_bin="$(realpath "${1:-$root/build/morvel-freq}")"
build="$root/build-windows"
exe="$build/morvel-freq.exe"
cases="$root/../shared/cases"
clock='2025-03-07 14:05:00'

# wine's own messages stay off standard error; no Mono or Gecko is asked for.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=d;mshtml=d" WINEPREFIX="$build/wine-prefix"

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
[ -x "$linux_bin" ] || { echo "no Linux build at $linux_bin"; exit 1; }

echo "== cross-build (mingw-w64, warnings are errors)"
gtest=()
if [ -f /usr/src/googletest/CMakeLists.txt ]; then
  gtest=(-DMORVEL_GTEST_SOURCE=/usr/src/googletest)
fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DMORVEL_WERROR=ON "${gtest[@]}" >/dev/null || exit 1
cmake --build "$build" -j4 >/dev/null || { cmake --build "$build" 2>&1 | tail -30; exit 1; }

echo "== imported DLLs"
dlls=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$dlls" | sed 's/^/   /'
while read -r dll; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-*.dll | advapi32.dll | ntdll.dll | bcrypt.dll) ;;
    *) fail "morvel-freq.exe needs $dll, which Windows does not have" ;;
  esac
done <<<"$dlls"

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== wine prefix (once)"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi

if [ ${#gtest[@]} -gt 0 ]; then
  echo "== Windows unit tests under wine"
  if ctest --test-dir "$build" --output-on-failure >"$build/windows-tests.log" 2>&1; then
    tail -n 3 "$build/windows-tests.log" | sed 's/^/   /'
  else
    cat "$build/windows-tests.log"
    fail "Windows unit tests"
  fi
else
  echo "== Windows unit tests skipped: no GoogleTest sources at /usr/src/googletest"
fi
# A wine server started outside faketime makes runs under faketime hang, so
# the timed runs start their own.
wineserver -w

scratch=$(mktemp -d /tmp/morvel-wine-XXXXXX)
trap 'chmod -R u+rwx "$scratch"; rm -rf "$scratch"' EXIT
# A fresh scratch folder holding a copy of the files of folder $1.
new_folder() {
  local dir
  dir=$(mktemp -d "$scratch/run-XXXXXX") && cp -r "$1"/. "$dir" && chmod -R u+w "$dir"
  echo "$dir"
}
crlf() { perl -0777 -pe 's/\n/\r\n/g' "$@"; }
# A file's whole content, its last line ends included.
content() { cat "$1" && echo .; }
# The file without its first two lines, the run's date and the input name.
body() { tail -n +3 "$1"; }
snapshot() { (cd "$1" && find . -type f -print0 | sort -z | xargs -0 md5sum); }

# run_windows DIR ANSWERS [timed] [REDIRECTIONS]: ANSWERS (taken as they
# are) on standard input; the status in $status, the console streams in
# DIR.out and DIR.err.
run_windows() {
  local dir="$1" answers="$2" timed="${3:-}" redirect="${4:-}"
  printf '%s' "$answers" >"$dir.in"
  if [ -n "$timed" ]; then
    (cd "$dir" && eval "NO_FAKE_STAT=1 timeout 120 faketime '$clock' wine '$exe' <'$dir.in' >'$dir.out' 2>'$dir.err' $redirect")
  else
    (cd "$dir" && eval "timeout 60 wine '$exe' <'$dir.in' >'$dir.out' 2>'$dir.err' $redirect")
  fi
  status=$?
}
run_linux() {
  local dir="$1" answers="$2" timed="${3:-}"
  printf '%s' "$answers" >"$dir.in"
  if [ -n "$timed" ]; then
    (cd "$dir" && faketime "$clock" "$linux_bin" <"$dir.in" >"$dir.out" 2>"$dir.err")
  else
    (cd "$dir" && "$linux_bin" <"$dir.in" >"$dir.out" 2>"$dir.err")
  fi
  status=$?
}

# Every file in Linux folder $2 and Windows folder $3 the same, the outputs
# with CR LF line ends (listed in $4, "body" compares from the third line).
same_outputs() {
  local what="$1" linux="$2" windows="$3" outputs="$4" mode="${5:-}"
  local f
  for f in $outputs; do
    if [ ! -f "$windows/$f" ]; then fail "$what: $f was not written"; continue; fi
    if [ "$mode" = body ]; then
      cmp -s <(body "$linux/$f" | crlf) <(body "$windows/$f") || fail "$what: $f differs"
    else
      cmp -s <(crlf "$linux/$f") "$windows/$f" || fail "$what: $f differs"
    fi
  done
  cmp -s <(crlf "$linux.out") "$windows.out" || fail "$what: standard output differs"
  cmp -s <(crlf "$linux.err") "$windows.err" || fail "$what: standard error differs"
}

echo "== worked cases under wine"
if [ -d "$cases" ]; then
  for c in "$cases"/*/; do
    c="${c%/}"
    [ -f "$c/expected/status" ] || continue
    name=$(basename "$c")
    dir=$(new_folder "$c")
    rm -rf "$dir/expected" "$dir/answers.txt"
    answers=$(content "$c/answers.txt")
    run_windows "$dir" "${answers%.}" timed
    expected="$c/expected"
    [ "$status" = "$(tr -d ' \n' <"$expected/status")" ] || fail "$name: status $status"
    cmp -s <(crlf "$expected/stdout") "$dir.out" || fail "$name: standard output differs"
    cmp -s <(crlf "$expected/stderr") "$dir.err" || fail "$name: standard error differs"
    for f in "$expected"/*; do
      f=$(basename "$f")
      case "$f" in stdout | stderr | status) continue ;; esac
      cmp -s <(crlf "$expected/$f") "$dir/$f" || fail "$name: $f differs"
    done
    for f in $(ls "$dir"); do
      [ -e "$c/$f" ] || [ -e "$expected/$f" ] || fail "$name: unexpected file $f"
    done
    for f in input.txt elements_race county_names; do
      cmp -s "$c/$f" "$dir/$f" || fail "$name: $f changed"
    done
    echo "   $name"
  done
else
  echo "   skipped: no worked cases at $cases (a clone without ../shared)"
fi

echo "== sample data under wine"
linux=$(new_folder "$root/examples")
windows=$(new_folder "$root/examples")
answers=$(content "$root/examples/answers.txt")
run_linux "$linux" "${answers%.}" timed
linux_status=$status
run_windows "$windows" "${answers%.}" timed
[ "$status" = "$linux_status" ] || fail "examples: status $status, not $linux_status"
same_outputs examples "$linux" "$windows" "$(cd "$linux" && ls *report*)"
wineserver -w

echo "== generated file under wine"
dir=$(mktemp -d "$scratch/generated-XXXX")
cp "$root/tests/data/generated"/{input.txt,elements_race,county_names} "$dir"
run_windows "$dir" $'input.txt\nfc_report.txt\nadoption_report.txt\n'
[ "$status" = 0 ] || fail "generated: status $status"
for f in fc_report adoption_report; do
  cmp -s <(tail -n +2 "$root/tests/data/generated/expected_$f.txt" | crlf) <(tail -n +2 "$dir/$f.txt") ||
    fail "generated: $f.txt differs"
done

echo "== runs on Windows names, Ctrl-Z bytes, line ends and statuses"
prompts='\n\n\n Enter Input File Name       :  \n Enter Name of the output File for Foster Care :  \n Enter Name of the output File for Adoption    :  \n\n\n      Processing File...............'
# The reports of the sample run from the Linux build, the standard of the
# runs below (compared from their third line, after the date and file name).
base=$(new_folder "$root/examples")
run_linux "$base" $'input.txt fc.txt ad.txt\n'
zname() { local p="$1"; printf 'Z:%s' "${p//\//\\}"; }

# Does wine's file system give a name with a stream its own file?
probe=$(new_folder "$root/examples")
(cd "$probe" && wine cmd /c 'echo x> probe.txt:s' >/dev/null 2>&1)
streams=yes
[ -e "$probe/probe.txt:s" ] && streams=no

# refused WHAT REPORT ANSWERS SETUP...: the run refuses the report (Foster
# Care or Adoption) named in ANSWERS; every file of the folder stays as it
# was, the Foster Care report excepted when the Adoption one is refused.
refused() {
  local what="$1" report="$2" answers="$3"
  shift 3
  local dir
  dir=$(new_folder "$root/examples")
  (cd "$dir" && for step in "$@"; do eval "$step"; done)
  local z
  z=$(zname "$dir")
  answers="${answers//@DIR@/"$z"}"
  local name
  if [ "$report" = "Foster Care" ]; then name=$(printf '%s' "$answers" | cut -d' ' -f2); else name=$(printf '%s' "$answers" | cut -d' ' -f3); fi
  local before
  before=$(snapshot "$dir")
  run_windows "$dir" "$answers"$'\n'
  [ "$status" = 255 ] || fail "$what: status $status"
  cmp -s <(printf '%b' "$prompts" | crlf) "$dir.out" || fail "$what: standard output differs"
  cmp -s <(printf '\nUnable to open %s report file %s.\nTerminating program.\n' "$report" "$name" | crlf) "$dir.err" ||
    fail "$what: standard error is $(cat -v "$dir.err")"
  if [ "$report" = Adoption ]; then
    cmp -s <(body "$base/fc.txt" | crlf) <(body "$dir/fc.txt") || fail "$what: fc.txt not complete"
    rm -f "$dir/fc.txt"
  fi
  [ "$(snapshot "$dir")" = "$before" ] || fail "$what: the folder changed"
}

here() { :; }
refused 'report is .\input.txt' "Foster Care" 'input.txt .\input.txt ad.txt' here
refused 'report is INPUT.TXT' "Foster Care" 'input.txt INPUT.TXT ad.txt' here
refused 'report is the full Z: name of the input' "Foster Care" 'input.txt @DIR@\input.txt ad.txt' here
refused 'report is the \\?\ name of the input' "Foster Care" 'input.txt \\?\@DIR@\input.txt ad.txt' here
refused 'report is a hard link to the input' "Foster Care" 'input.txt other.txt ad.txt' 'ln input.txt other.txt'
refused 'report is ELEMENTS_RACE' "Foster Care" 'input.txt ELEMENTS_RACE ad.txt' here
refused 'report is .\County_Names' "Foster Care" 'input.txt .\County_Names ad.txt' here
refused 'report is elements_race., not there yet' "Foster Care" 'input.txt elements_race. ad.txt' 'rm elements_race'
refused 'report is ELEMENTS_RACE, not there yet' "Foster Care" 'input.txt ELEMENTS_RACE ad.txt' 'rm elements_race'
refused 'report is sub\..\county_names, not there yet' "Foster Care" 'input.txt sub\..\county_names ad.txt' \
  'rm county_names' 'mkdir sub'
refused 'report is the full Z: name of elements_race, not there yet' "Foster Care" \
  'input.txt @DIR@\elements_race ad.txt' 'rm elements_race'
refused 'report is the \\?\ name of county_names, not there yet' "Foster Care" \
  'input.txt \\?\@DIR@\county_names ad.txt' 'rm county_names'
refused 'report is a stream of elements_race, not there yet' "Foster Care" 'input.txt elements_race:x ad.txt' \
  'rm elements_race'
refused 'adoption report is FC.TXT' Adoption 'input.txt fc.txt FC.TXT' here
refused 'adoption report is .\sub\..\fc.txt' Adoption 'input.txt fc.txt .\sub\..\fc.txt' 'mkdir sub'

# An 8.3 short name, where wine gives one: input state_data_file.txt.
dir=$(new_folder "$root/examples")
mv "$dir/input.txt" "$dir/state_data_file.txt"
short=$(cd "$dir" && wine cmd /c 'dir /x' 2>/dev/null | tr -d '\r' | awk '$NF == "state_data_file.txt" && NF == 6 { print $5 }')
if [ -n "$short" ]; then
  refused "report is the short name $short of the input" "Foster Care" "state_data_file.txt $short ad.txt" \
    'mv input.txt state_data_file.txt'
else
  echo "   skipped: wine gives state_data_file.txt no 8.3 short name"
fi
if [ "$streams" = yes ]; then
  refused 'report is input.txt::$DATA' "Foster Care" 'input.txt input.txt::$DATA ad.txt' here
else
  echo "   skipped: wine's file system has no alternate data streams (input.txt::\$DATA is a file of its own)"
fi

# written WHAT DIR NAME=STANDARD...: the run succeeded and wrote each report
# NAME in full, as the Linux build wrote STANDARD.
written() {
  local what="$1" dir="$2"
  [ "$status" = 0 ] || fail "$what: status $status: $(cat -v "$dir.err")"
  shift 2
  local pair
  for pair in "$@"; do
    cmp -s <(body "$base/${pair#*=}" | crlf) <(body "$dir/${pair%=*}") || fail "$what: ${pair%=*} not complete"
  done
}

dir=$(new_folder "$root/examples")
run_windows "$dir" $'input.txt fc.txt ad.txt\n'
written 'first run' "$dir" fc.txt=fc.txt ad.txt=ad.txt
run_windows "$dir" $'input.txt fc.txt ad.txt\n'
written 'second run in the same folder' "$dir" fc.txt=fc.txt ad.txt=ad.txt
cmp -s <(printf '%b' "$prompts" | crlf) "$dir.out" || fail "console output is not CR LF text"

dir=$(new_folder "$root/examples")
run_windows "$dir" $'input.txt\r\nfc.txt\r\nad.txt\r\n'
written 'answers with CR LF line ends' "$dir" fc.txt=fc.txt ad.txt=ad.txt

dir=$(new_folder "$root/examples")
run_windows "$dir" $'input.txt NUL nul\n'
[ "$status" = 0 ] || fail "reports to the null device: status $status"
[ "$(ls "$dir")" = "$(ls "$root/examples")" ] || fail "reports to the null device: files written"

dir=$(new_folder "$root/examples")
mkdir "$dir/sub" "$dir/out"
mv "$dir/input.txt" "$dir/sub/data.txt"
run_windows "$dir" "sub\\data.txt sub\\fc.txt $(zname "$dir")\\out\\ad.txt"$'\n'
written 'names with backslashes and a drive' "$dir" sub/fc.txt=fc.txt out/ad.txt=ad.txt
[ "$(sed -n 2p "$dir/sub/fc.txt")" = $'File: sub\\data.txt\r' ] || fail "the report names the input $(sed -n 2p "$dir/sub/fc.txt" | cat -v)"

dir=$(new_folder "$root/examples")
run_windows "$dir" $'input.txt fc.txt ad.txt\n' '' '>&- 2>&-'
written 'standard output and error closed' "$dir" fc.txt=fc.txt ad.txt=ad.txt

# Ctrl-Z (0x1A) bytes in a record, at the start of a line, in a title and in
# a county name: every file is read to its end, as on Linux.
linux=$(new_folder "$root/examples")
perl -pi -e 's/^(.{50})./$1\x1a/ if $. == 5; $_ = "\x1a$_" if $. == 9' "$linux/input.txt"
perl -pi -e 's/^(F 07 .{3})/$1\x1a/; s/^(A 05 )/$1\x1a/' "$linux/elements_race"
perl -pi -e 's/^(\d{5} .)/$1\x1a/ if $. == 2' "$linux/county_names"
grep -c $'\x1a' "$linux/input.txt" "$linux/elements_race" "$linux/county_names" | grep -q ':0' &&
  fail "Ctrl-Z fixture: a file holds no Ctrl-Z byte"
windows=$(new_folder "$linux")
run_linux "$linux" $'input.txt fc.txt ad.txt\n'
run_windows "$windows" $'input.txt fc.txt ad.txt\n'
[ "$status" = 0 ] || fail "Ctrl-Z bytes: status $status"
same_outputs 'Ctrl-Z bytes' "$linux" "$windows" "fc.txt ad.txt" body

# A failed run's status seen by a Windows caller: -1 in %ERRORLEVEL%.
dir=$(new_folder "$root/examples")
printf '@echo off\r\nmorvel-freq.exe < answers.in > NUL 2> NUL\r\necho %%ERRORLEVEL%%\r\n' >"$dir/status.bat"
printf 'missing.txt fc.txt ad.txt\n' >"$dir/answers.in"
cp "$exe" "$dir"
level=$(cd "$dir" && timeout 60 wine cmd /c status.bat 2>/dev/null | tr -d '\r')
[ "$level" = -1 ] || fail "a failed run leaves ERRORLEVEL $level, not -1"
run_windows "$dir" $'missing.txt fc.txt ad.txt\n'
[ "$status" = 255 ] || fail "a failed run gives status $status under wine"
cmp -s <(printf '\nUnable to open Input file missing.txt.\nTerminating program.\n' | crlf) "$dir.err" ||
  fail "missing input: standard error is $(cat -v "$dir.err")"

# The command line: names and the invalid-value list given as arguments.
# The list has CR LF rows and is replaced by a second run; a list named as
# the input in another spelling is refused; a wrong command line gives 2.
linux=$(new_folder "$root/examples")
(cd "$linux" && "$linux_bin" --invalid-list inv.csv input.txt fc.txt ad.txt >/dev/null 2>&1)
dir=$(new_folder "$root/examples")
for run in first second; do
  (cd "$dir" && timeout 60 wine "$exe" --invalid-list inv.csv input.txt fc.txt ad.txt >"$dir.out" 2>"$dir.err")
  status=$?
  written "command line, $run run" "$dir" fc.txt=fc.txt ad.txt=ad.txt
  cmp -s <(crlf "$linux/inv.csv") "$dir/inv.csv" || fail "command line, $run run: inv.csv differs"
done
cmp -s <(printf '\n\n\n      Processing File...............\n' | crlf) "$dir.out" ||
  fail "command line: standard output is $(cat -v "$dir.out")"
dir=$(new_folder "$root/examples")
before=$(snapshot "$dir")
(cd "$dir" && timeout 60 wine "$exe" --invalid-list=.\\INPUT.TXT input.txt fc.txt ad.txt >"$dir.out" 2>"$dir.err")
status=$?
[ "$status" = 255 ] || fail "invalid-value list over the input: status $status"
cmp -s <(printf '\nUnable to open invalid-value list .\\INPUT.TXT.\n.\\INPUT.TXT is the input file.\nTerminating program.\n' | crlf) "$dir.err" ||
  fail "invalid-value list over the input: standard error is $(cat -v "$dir.err")"
[ "$(snapshot "$dir")" = "$before" ] || fail "invalid-value list over the input: the folder changed"
(cd "$dir" && timeout 60 wine "$exe" --no-such-option >"$dir.out" 2>"$dir.err")
status=$?
[ "$status" = 2 ] || fail "a wrong command line gives status $status"
# "/?" asks for the usage text, as -h and --help do.
for switch in '/?' -h; do
  (cd "$dir" && timeout 60 wine "$exe" "$switch" >"$dir.out" 2>"$dir.err")
  status=$?
  [ "$status" = 0 ] || fail "$switch gives status $status"
  cmp -s <("$linux_bin" --help | crlf) "$dir.out" || fail "$switch: standard output is not the usage text"
done

echo "== the input's name alone, and the wait for Enter"
# The input's name alone, as a file dropped on the .exe gives it: the
# reports beside the input, the reference files from the working folder,
# else the input's folder, else the program's folder, a line saying which,
# and a closing line per report. Standard input is redirected, so that the
# run does not wait for Enter (wine gives a program started from a terminal
# a console of its own).
# one_name WHAT DIR USED_FOLDER ARGS...: runs in DIR; the reports of
# DIR/data/state2024.txt must equal the Linux ones, and standard output must
# name USED_FOLDER (empty for the working folder).
one_name() {
  local what="$1" dir="$2" used="$3"
  shift 3
  (cd "$dir/work" && timeout 60 wine "$@" </dev/null >"$dir.out" 2>"$dir.err")
  status=$?
  [ "$status" = 0 ] || fail "$what: status $status: $(cat -v "$dir.err")"
  local fc="$dir/data/state2024-foster-care.txt" ad="$dir/data/state2024-adoption.txt" name
  cmp -s <(body "$base/fc.txt" | crlf) <(body "$fc") || fail "$what: state2024-foster-care.txt not complete"
  cmp -s <(body "$base/ad.txt" | crlf) <(body "$ad") || fail "$what: state2024-adoption.txt not complete"
  # The names made keep the input's folder as it was given.
  name="${*: -1}"
  name="${name%state2024.txt}"
  local expected=""
  [ -n "$used" ] && expected="\nReference files: ${used//\\/\\\\}"
  expected="$expected\n\n\n      Processing File...............\n"
  expected="${expected}Wrote ${name//\\/\\\\}state2024-foster-care.txt ($(stat -c %s "$fc") bytes).\n"
  expected="${expected}Wrote ${name//\\/\\\\}state2024-adoption.txt ($(stat -c %s "$ad") bytes).\n"
  cmp -s <(printf '%b' "$expected" | crlf) "$dir.out" || fail "$what: standard output is $(cat -v "$dir.out")"
}
# Folders work/, data/ (the sample data as state2024.txt) and prog/ (the
# .exe); reference files in the folders named.
three_folders() {
  local dir place
  dir=$(mktemp -d "$scratch/one-name-XXXX")
  mkdir "$dir/work" "$dir/data" "$dir/prog"
  cp "$root/examples/input.txt" "$dir/data/state2024.txt"
  cp "$exe" "$dir/prog"
  for place in "$@"; do cp "$root/examples"/{elements_race,county_names} "$dir/$place"; done
  echo "$dir"
}
dir=$(three_folders work)
one_name 'one name, reference files in the working folder' "$dir" '' "$exe" "$(zname "$dir/data")\\state2024.txt"
dir=$(three_folders data prog)
one_name "one name, reference files in the input's folder" "$dir" "$(zname "$dir/data")" \
  "$exe" "$(zname "$dir/data")\\state2024.txt"
dir=$(three_folders prog)
one_name "one name, reference files in the program's folder" "$dir" "$(zname "$dir/prog")" \
  "$dir/prog/morvel-freq.exe" "$(zname "$dir/data")\\state2024.txt"
dir=$(three_folders data)
one_name "one name, relative input name" "$dir" '..\data' "$exe" '..\data\state2024.txt'
# A report name made from the input is refused as a typed one would be: a
# hard link to the input.
dir=$(three_folders data)
ln "$dir/data/state2024.txt" "$dir/data/STATE2024-foster-care.txt"
before=$(snapshot "$dir/data")
(cd "$dir/work" && timeout 60 wine "$exe" ..\\data\\state2024.txt </dev/null >"$dir.out" 2>"$dir.err")
status=$?
[ "$status" = 255 ] || fail "one name, report a hard link to the input: status $status"
cmp -s <(printf '\nUnable to open Foster Care report file ..\\data\\state2024-foster-care.txt.\n..\\data\\state2024-foster-care.txt is the input file.\nTerminating program.\n' | crlf) \
  "$dir.err" || fail "one name, report a hard link to the input: standard error is $(cat -v "$dir.err")"
[ "$(snapshot "$dir/data")" = "$before" ] || fail "one name, report a hard link to the input: the folder changed"
# No reference file anywhere: the message, then what the files hold and
# where the run looked.
dir=$(three_folders)
(cd "$dir/work" && timeout 60 wine "$dir/prog/morvel-freq.exe" ..\\data\\state2024.txt </dev/null >"$dir.out" 2>"$dir.err")
status=$?
[ "$status" = 255 ] || fail "one name, no reference files: status $status"
grep -qF "elements_race holds the element titles and county_names the county names; looked in: $(zname "$dir/work"), ..\data, $(zname "$dir/prog")."$'\r' "$dir.out" ||
  fail "one name, no reference files: standard output is $(cat -v "$dir.out")"

# The pause: a console window of the program's own (made here with script,
# which gives wine a terminal for both standard input and output) waits for
# Enter after a run with no arguments or one name; never with standard input
# redirected, three names or an option. timeout ends a run that waits.
console_text() { sed 's/\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[A-Za-z]//g' "$1" | tr -d '\r'; }
# paused WHAT DIR KEYS WAITS COMMAND: KEYS typed after 2 s, then nothing for
# 10 s; WAITS is yes when the run must still be waiting after 8 s.
paused() {
  local what="$1" dir="$2" keys="$3" waits="$4" command="$5"
  (cd "$dir" && (sleep 2; printf "$keys"; sleep 10) | timeout 8 script -qc "$command" /dev/null >"$dir.out" 2>&1)
  status=$?
  if [ "$waits" = yes ]; then
    [ "$status" = 124 ] || fail "$what: the run did not wait (status $status)"
    console_text "$dir.out" | grep -qx 'Press Enter to close this window.' || fail "$what: no pause line"
  else
    [ "$status" = 0 ] || fail "$what: status $status"
    console_text "$dir.out" | grep -q 'Press Enter' && fail "$what: the run paused"
  fi
  wineserver -k 2>/dev/null
}
dir=$(new_folder "$root/examples")
paused 'pause after one name' "$dir" '' yes "wine '$exe' input.txt"
[ -f "$dir/input-foster-care.txt" ] || fail "pause after one name: the reports were not written first"
dir=$(new_folder "$root/examples")
paused 'pause after the three answers' "$dir" 'input.txt fc.txt ad.txt\r' yes "wine '$exe'"
[ -f "$dir/ad.txt" ] || fail "pause after the three answers: the reports were not written first"
dir=$(new_folder "$root/examples")
(cd "$dir" && (sleep 2; printf '\r') | timeout 30 script -qc "wine '$exe' input.txt" /dev/null >"$dir.out" 2>&1)
[ "$?" = 0 ] || fail "pause after one name: Enter does not end the run"
paused 'no pause with --no-pause' "$(new_folder "$root/examples")" '' no "wine '$exe' --no-pause input.txt"
paused 'no pause with three names' "$(new_folder "$root/examples")" '' no "wine '$exe' input.txt fc.txt ad.txt"
paused 'no pause with standard input redirected' "$(new_folder "$root/examples")" '' no \
  "wine '$exe' input.txt </dev/null"
paused 'no pause with standard output redirected' "$(new_folder "$root/examples")" '' no \
  "wine '$exe' input.txt >/dev/null"

# The frequency tables and the overview page: CR LF rows, otherwise the
# Linux build's text (the page's run date aside).
linux=$(new_folder "$root/examples")
(cd "$linux" && "$linux_bin" --tables t.csv --overview o.html input.txt fc.txt ad.txt >/dev/null 2>&1)
dir=$(new_folder "$root/examples")
(cd "$dir" && timeout 60 wine "$exe" --tables t.csv --overview o.html input.txt fc.txt ad.txt >/dev/null 2>"$dir.err")
status=$?
[ "$status" = 0 ] || fail "tables and overview: status $status, $(cat -v "$dir.err")"
cmp -s <(crlf "$linux/t.csv") "$dir/t.csv" || fail "tables and overview: t.csv differs"
without_date() { sed 's|<dt>Run date</dt><dd>[^<]*</dd>||'; }
cmp -s <(crlf "$linux/o.html" | without_date) <(without_date <"$dir/o.html") ||
  fail "tables and overview: o.html differs"

# The summary: the Linux build's file with CR LF line ends (the run date
# aside), the input's size and SHA-256 (from BCrypt) included.
linux=$(new_folder "$root/examples")
(cd "$linux" && "$linux_bin" --summary s.json input.txt fc.txt ad.txt >/dev/null 2>&1)
dir=$(new_folder "$root/examples")
(cd "$dir" && timeout 60 wine "$exe" --summary s.json input.txt fc.txt ad.txt >/dev/null 2>"$dir.err")
status=$?
[ "$status" = 0 ] || fail "summary: status $status, $(cat -v "$dir.err")"
without_run_date() { grep -v '^  "run_date": '; }
cmp -s <(crlf "$linux/s.json" | without_run_date) <(without_run_date <"$dir/s.json") || fail "summary: s.json differs"
grep -q "\"sha256\": \"$(sha256sum <"$dir/input.txt" | cut -c1-64)\"" "$dir/s.json" || fail "summary: wrong sha256"

echo "== the comparison with an earlier summary"
# The comparison: the sample's next period compared with the sample's
# summary, each build reading its own (the Windows one with CR LF lines);
# the change table, the new summary and the page as the Linux build's with
# CR LF line ends, the run dates aside.
linux=$(new_folder "$root/examples")
(cd "$linux" && "$linux_bin" --summary s1.json input.txt fc1.txt ad1.txt >/dev/null 2>&1 &&
  "$linux_bin" --compare s1.json --changes ch.csv --summary s2.json --overview o.html input-next.txt fc.txt ad.txt \
    >/dev/null 2>&1)
dir=$(new_folder "$root/examples")
(cd "$dir" && timeout 60 wine "$exe" --summary s1.json input.txt fc1.txt ad1.txt >/dev/null 2>"$dir.err" &&
  timeout 60 wine "$exe" --compare s1.json --changes ch.csv --summary s2.json --overview o.html input-next.txt \
    fc.txt ad.txt >/dev/null 2>"$dir.err")
status=$?
[ "$status" = 0 ] || fail "comparison: status $status, $(cat -v "$dir.err")"
cmp -s <(crlf "$linux/ch.csv") "$dir/ch.csv" || fail "comparison: ch.csv differs"
without_run_dates() { grep -v '"run_date": '; }
cmp -s <(crlf "$linux/s2.json" | without_run_dates) <(without_run_dates <"$dir/s2.json") ||
  fail "comparison: s2.json differs"
without_dates() { sed 's|<dt>Run date</dt><dd>[^<]*</dd>||; s|<dt>Previous run date</dt><dd>[^<]*</dd>||g; s|(run [^)]*)||'; }
cmp -s <(crlf "$linux/o.html" | without_dates) <(without_dates <"$dir/o.html") || fail "comparison: o.html differs"
# A bad previous summary, and one that an output names in another spelling.
printf '{"format": "morvel-freq summary",\r\n' >"$dir/bad.json"
before=$(snapshot "$dir")
(cd "$dir" && timeout 60 wine "$exe" --compare bad.json --changes x.csv input.txt a.txt b.txt >"$dir.out" 2>"$dir.err")
status=$?
[ "$status" = 255 ] || fail "comparison with a bad summary: status $status"
cmp -s <(printf '\nUnable to read previous summary bad.json: not JSON.\nTerminating program.\n' | crlf) "$dir.err" ||
  fail "comparison with a bad summary: standard error is $(cat -v "$dir.err")"
(cd "$dir" && timeout 60 wine "$exe" --compare s1.json --summary .\\S1.JSON input.txt a.txt b.txt >"$dir.out" 2>"$dir.err")
status=$?
[ "$status" = 255 ] || fail "summary over the previous summary: status $status"
cmp -s <(printf '\nUnable to open summary .\\S1.JSON.\n.\\S1.JSON is the previous summary.\nTerminating program.\n' | crlf) "$dir.err" ||
  fail "summary over the previous summary: standard error is $(cat -v "$dir.err")"
[ "$(snapshot "$dir")" = "$before" ] || fail "refused comparisons: the folder changed"
echo "== rules: the verdict, %ERRORLEVEL% in a .bat file"
# Rules: the verdict as on Linux (CR LF lines), and the status a .bat file
# sees in %ERRORLEVEL%: 0 for PASS and WARN, 1 for FAIL, 2 for a bad rules
# file, -1 for a failed run.
printf 'report,element,measure,limit,level\r\n*,*,invalid,5%%,fail\r\n' >"$scratch/pass.csv"
cp "$root/examples/rules.csv" "$scratch/warn.csv"
{ cat "$root/examples/rules.csv"; printf 'Adoption,*,records,min 100,fail\r\n'; } >"$scratch/fail.csv"
printf 'report,element,measure,limit,level\r\n*,*,invalid,5,fail\r\n' >"$scratch/bad.csv"
for verdict in pass:0 warn:0 fail:1 bad:2; do
  name=${verdict%:*} expected=${verdict#*:}
  linux=$(new_folder "$root/examples")
  cp "$scratch/$name.csv" "$linux/rules.csv"
  (cd "$linux" && "$linux_bin" --rules rules.csv --summary s.json input.txt fc.txt ad.txt >"$linux.out" 2>"$linux.err")
  dir=$(new_folder "$linux")
  rm -f "$dir"/fc.txt "$dir"/ad.txt "$dir"/s.json
  printf '@echo off\r\nmorvel-freq.exe --rules rules.csv --summary s.json input.txt fc.txt ad.txt > run.out 2> run.err\r\necho %%ERRORLEVEL%%\r\n' >"$dir/status.bat"
  cp "$exe" "$dir"
  level=$(cd "$dir" && timeout 60 wine cmd /c status.bat 2>/dev/null | tr -d '\r')
  [ "$level" = "$expected" ] || fail "rules $name: ERRORLEVEL $level, not $expected"
  cmp -s <(crlf "$linux.out") "$dir/run.out" || fail "rules $name: standard output differs from Linux's"
  cmp -s <(crlf "$linux.err") "$dir/run.err" || fail "rules $name: standard error differs from Linux's"
  if [ "$name" = bad ]; then
    [ ! -e "$dir/fc.txt" ] && [ ! -e "$dir/s.json" ] || fail "rules bad: a file was created"
  else
    cmp -s <(crlf "$linux/s.json" | without_run_date) <(without_run_date <"$dir/s.json") ||
      fail "rules $name: s.json differs"
  fi
done
# The manual's .bat example, on a FAIL.
dir=$(new_folder "$root/examples")
cp "$scratch/fail.csv" "$dir/rules.csv"
cp "$exe" "$dir"
sed -n '/^<!-- bat example -->$/,/^<!-- end of bat example -->$/p' "$root/docs/manual.md" | sed '1,2d;$d' | sed '$d' |
  sed 's/state2024.txt/input.txt/' | crlf >"$dir/send.bat"
said=$(cd "$dir" && timeout 60 wine cmd /c send.bat 2>/dev/null | tr -d '\r' | tail -n 1)
[ "$said" = "Not fit to send: see the FAIL lines." ] || fail "the manual's .bat example says '$said'"

wineserver -w
if [ "$failures" -gt 0 ]; then
  echo "== $failures Windows test(s) failed"
  exit 1
fi
echo "== Windows tests passed"
