#!/usr/bin/env bash
# Instructions per in-process call, counted by callgrind: the same for the same binary
# whatever else the machine is doing, so a change can be judged on a shared machine. For
# each case: the hand-written floor (bench/call_floor.cpp), vintrel_evaluate, and with
# BEFORE naming another build's libvintrel.so, that build's call; each figure is
# (instructions of COUNT calls - instructions of none) / COUNT.
#
#   bench/call_instructions.sh      BEFORE=path/to/libvintrel.so bench/call_instructions.sh
#
# Needs cmake, g++, valgrind and libbenchmark-dev (for the bench preset).
set -euo pipefail
cd "$(dirname "$0")/.."

COUNT=${COUNT:-1000}
BEFORE=${BEFORE:-}

cmake --preset bench >/dev/null
cmake --build --preset bench --target call_instructions -j2 >/dev/null
PROGRAM=build/bench/bench/call_instructions

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$PROGRAM" "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}

per_call() {
  local none many
  none=$(instructions "$1" "$2" 0)
  many=$(instructions "$1" "$2" "$COUNT")
  echo $(((many - none) / COUNT))
}

labels=('gt 10 9.5 bigger yes no' '+ 7 5' 'lt <300 digits> 1e300')
if [[ -n $BEFORE ]]; then
  echo "| case | floor | vintrel_evaluate | ratio | before | ratio |"
  echo "|---|---:|---:|---:|---:|---:|"
else
  echo "| case | floor | vintrel_evaluate | ratio |"
  echo "|---|---:|---:|---:|"
fi
for k in 0 1 2; do
  least=$(per_call least "$k")
  library=$(per_call library "$k")
  row="| \`${labels[k]}\` | $least | $library | $(awk -v a="$library" -v b="$least" 'BEGIN { printf "%.2f", a / b }') |"
  if [[ -n $BEFORE ]]; then
    before=$(per_call "$BEFORE" "$k")
    row+=" $before | $(awk -v a="$before" -v b="$least" 'BEGIN { printf "%.2f", a / b }') |"
  fi
  echo "$row"
done
echo
echo "Instructions per call under callgrind ($COUNT calls against none)."
