#!/usr/bin/env bash
# Builds the Release executable and the floor and prints one table. The floor is the
# exit-only program: an entry that makes the exit system call and nothing else, built by
# the project like vintrel (where vintrel starts without the C library; elsewhere a
# do-nothing program linked like vintrel). For each case: the instructions of a whole run
# under callgrind, the wall-time medians measured in alternating pairs with the floor (the
# ratio of the medians and the median of the ratios within each pair), the minor page
# faults and the peak resident memory of each, and the system calls beyond the floor's.
# Where vintrel starts without the C library, each row is also measured against the
# second floor, the least correct program (bench/least_correct.cpp: the signal call, one
# writev of a line, exit_group): what any correct run must cost.
# Context rows, each against the same floor: a do-nothing program statically linked with
# the C library, vintrel built to start through the C library (VINTREL_ENTRY=hosted, as
# before), expr, and the floor against itself (its ratios show the noise of the machine).
# Then the real-number reader against strtod and std::from_chars.
#
#   bench/run.sh            PAIRS=3000 bench/run.sh   (pairs of runs per case; default 1000)
#   LTO=1 bench/run.sh      the same with link-time optimisation (build/bench-lto)
#
# Needs cmake, g++, valgrind, strace and libbenchmark-dev.
set -euo pipefail
cd "$(dirname "$0")/.."

PAIRS=${PAIRS:-1000}

missing=()
for tool in cmake valgrind strace; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if ((${#missing[@]} > 0)); then
  echo "bench/run.sh: missing ${missing[*]}; on Debian: apt-get install cmake g++ valgrind strace libbenchmark-dev" >&2
  exit 2
fi

BUILD=build/bench
configure=()
if [[ ${LTO:-0} == 1 ]]; then
  BUILD=build/bench-lto
  configure=(-B "$BUILD" -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON)
fi
cmake --preset bench "${configure[@]}" >/dev/null
cmake --build "$BUILD" >/dev/null

VINTREL=$BUILD/vintrel
HOSTED=$BUILD/vintrel_hosted
FLOOR=$BUILD/vintrel_floor
LEAST=$BUILD/vintrel_least_correct
FLOOR_LIBC=$BUILD/vintrel_floor_libc
SIDE_BY_SIDE=$BUILD/bench/side_by_side
EXPR=$(command -v expr)
TRACES=$(mktemp -d)
trap 'rm -rf "$TRACES"' EXIT

# Instructions of a whole run, from the exec to the exit. The exit status is the
# program's own (1 when a comparison holds), not a failure.
instructions() {
  local report
  report=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) || true
  sed -n 's/.*Collected : //p' <<<"$report"
}

# System call names of one run, one per line, in order.
syscalls() {
  strace -f -qq -o "$TRACES/trace" "$@" >/dev/null || true
  sed -E -n 's/^([0-9]+ +)?([a-z_0-9]+)\(.*/\2/p' "$TRACES/trace"
}

# The calls of the first list beyond those of the second, counted: "rt_sigaction writev".
extra_syscalls() {
  local extra
  extra=$(diff <(sort <<<"$1") <(sort <<<"$2") | sed -n 's/^< //p' | sort | uniq -c | awk '{print $2 ($1 > 1 ? "x" $1 : "")}' | paste -sd' ' -)
  echo "${extra:-none}"
}

max() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > a ? b : a) }'; }

echo "Entry of $VINTREL: $(sed -n 's/^VINTREL_ENTRY_CHOICE:INTERNAL=//p' "$BUILD/CMakeCache.txt"); floor: $FLOOR"
# The start-up walks past the environment to the auxiliary vector, 3 instructions a variable.
echo "Environment: $(env -0 | tr -cd '\0' | wc -c) variables (each adds 3 instructions to a run of vintrel)"
[[ -x $LEAST ]] && echo "Second floor, the least correct program: $LEAST"
echo
printf '| case | instructions | floor | wall median | floor | median pair ratio | ratio of medians | minor faults | floor | peak RSS | floor | system calls beyond the floor'"'"'s | least correct: instructions | median pair ratio | minor faults |\n'
printf '|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---:|---:|---:|\n'

worst_instructions=0
worst_wall=0
worst_least=0
worst_faults=-999999
worst_least_faults=-999999
syscall_goal=met

# row LABEL PROGRAM ARGUMENTS...: measures PROGRAM and the floor with the same arguments.
row() {
  local label=$1 program=$2
  shift 2
  local own floor
  own=$(instructions "$program" "$@")
  floor=$(instructions "$FLOOR" "$@")
  local floor_us own_us medians_ratio pair_ratio floor_kib own_kib floor_faults own_faults
  read -r floor_us own_us medians_ratio pair_ratio floor_kib own_kib floor_faults own_faults \
    < <("$SIDE_BY_SIDE" "$PAIRS" "$FLOOR" "$program" "$@")
  local own_calls floor_calls extra
  own_calls=$(syscalls "$program" "$@")
  floor_calls=$(syscalls "$FLOOR" "$@")
  extra=$(extra_syscalls "$own_calls" "$floor_calls")
  # Against the second floor: its instructions, the median pair ratio and its faults.
  local least="-" least_pair="-" least_faults="-"
  if [[ -x $LEAST ]]; then
    least=$(instructions "$LEAST" "$@")
    local _us1 _us2 _r1 _kib1 _kib2 _own
    read -r _us1 _us2 _r1 least_pair _kib1 _kib2 least_faults _own < <("$SIDE_BY_SIDE" "$PAIRS" "$LEAST" "$program" "$@")
  fi
  printf '| %s | %s | %s | %s µs | %s µs | %s | %s | %s | %s | %s KiB | %s KiB | %s | %s | %s | %s |\n' "$label" "$own" \
    "$floor" "$own_us" "$floor_us" "$pair_ratio" "$medians_ratio" "$own_faults" "$floor_faults" "$own_kib" "$floor_kib" \
    "$extra" "$least" "$least_pair" "$least_faults"
  if [[ $program == "$VINTREL" ]]; then
    worst_instructions=$(max "$worst_instructions" "$own")
    worst_wall=$(max "$worst_wall" "$pair_ratio")
    worst_faults=$((own_faults - floor_faults > worst_faults ? own_faults - floor_faults : worst_faults))
    if [[ $least_pair != "-" ]]; then
      worst_least=$(max "$worst_least" "$least_pair")
      worst_least_faults=$((own_faults - least_faults > worst_least_faults ? own_faults - least_faults : worst_least_faults))
    fi
    [[ $extra == "rt_sigprocmask writev exit_group" || $extra == "rt_sigprocmask writev" ]] ||
      syscall_goal="missed ($label: $extra)"
  fi
}

DIGITS_300=$(printf '1234567890%.0s' {1..30})

row '`gt 10 9.5 bigger yes no`' "$VINTREL" gt 10 9.5 bigger yes no
row '`+ 7 5 total`' "$VINTREL" + 7 5 total
row '`roundup 2.5 n`' "$VINTREL" roundup 2.5 n
row '`rounddown 2.5 n`' "$VINTREL" rounddown 2.5 n
row '`round 2.5 n`' "$VINTREL" round 2.5 n
row '`assign a&b=c v`' "$VINTREL" assign 'a&b=c' v
row '`frobnicate 1 2` (error line)' "$VINTREL" frobnicate 1 2
row '`lt <300 digits> 1e300`' "$VINTREL" lt "$DIGITS_300" 1e300
row 'context: do-nothing program, C library static' "$FLOOR_LIBC" + 7 5 total
row 'context: `+ 7 5 total`, C library start-up' "$HOSTED" + 7 5 total
row 'context: `lt <300 digits> 1e300`, C library start-up' "$HOSTED" lt "$DIGITS_300" 1e300
row 'context: `expr 7 + 5`' "$EXPR" 7 + 5
row 'the floor against itself (the noise)' "$FLOOR" + 7 5 total

echo
echo "Pairs per case: $PAIRS. Goals over the vintrel rows:"
awk -v r="$worst_wall" 'BEGIN { printf "- wall time at most 1.10 x the floor: worst median pair ratio %.3f, %s\n", r, (r <= 1.10 ? "met" : "missed") }'
if [[ -x $LEAST ]]; then
  awk -v r="$worst_least" 'BEGIN { printf "- wall time at most 1.01 x the least correct program: worst median pair ratio %.3f, %s\n", r, (r <= 1.01 ? "met" : "missed") }'
  awk -v d="$worst_least_faults" 'BEGIN { printf "- minor page faults at most the least correct program'"'"'s: worst %+d, %s\n", d, (d <= 0 ? "met" : "missed") }'
fi
awk -v n="$worst_instructions" 'BEGIN { printf "- at most 2,600 instructions per run: worst %d, %s\n", n, (n <= 2600 ? "met" : "missed") }'
awk -v d="$worst_faults" 'BEGIN { printf "- minor page faults at most the floor'"'"'s + 6: worst %+d, %s\n", d, (d <= 6 ? "met" : "missed") }'
echo "- system calls beyond the floor's only the signal mask and one writev: $syscall_goal"
echo
echo "Real-number reader on the same texts, CPU time (median of 5 repetitions):"
"$BUILD/bench/parse_real_bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null | LC_ALL=C sort -t, -k1,1V | awk -F, -f bench/per_text.awk
