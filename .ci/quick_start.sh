#!/bin/bash
# Runs the README's Quick start for Linux as a newcomer would: in a fresh
# clone of this checkout, every command of the block between the markers
# "<!-- quick start -->" and "<!-- end of quick start -->", one after the
# other, as written. The install line runs through apt-get (without sudo
# when root). Then checks that the run wrote both sample reports, and says
# how long it all took.
# Usage: .ci/quick_start.sh [FOLDER]  (FOLDER for the clone; default a new
# temporary folder, removed afterwards)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ $# -gt 0 ]; then
  clone="$1"
  rm -rf "$clone"
else
  work=$(mktemp -d /tmp/morvel-quick-start-XXXXXX)
  trap 'rm -rf "$work"' EXIT
  clone="$work/morvel-freq"
fi

commands=$(sed -n '/^<!-- quick start -->$/,/^<!-- end of quick start -->$/p' "$root/README.md" |
  sed -n '/^```/,/^```/p' | grep -v '^```')
[ -n "$commands" ] || { echo "no Quick start commands in README.md"; exit 1; }

start=$(date +%s.%N)
git clone -q "$root" "$clone"
cd "$clone"
while IFS= read -r line; do
  [ -n "$line" ] || continue
  echo "\$ $line"
  if [[ "$line" == "sudo apt-get install"* ]] && [ "$(id -u)" -eq 0 ]; then
    line="${line#sudo }"
  fi
  if [[ "$line" == *"apt-get install"* ]]; then
    line="${line/apt-get install/apt-get install -y -qq}"
    DEBIAN_FRONTEND=noninteractive bash -c "$line" >/dev/null
  else
    bash -c "$line"
  fi
done <<<"$commands"
end=$(date +%s.%N)

for report in build/sample/input-foster-care.txt build/sample/input-adoption.txt; do
  [ -s "$report" ] || { echo "the Quick start left no $report"; exit 1; }
done
awk -v s="$start" -v e="$end" 'BEGIN { printf "Quick start ran as written in %.1f s (clone, install line, build, sample run)\n", e - s }'
