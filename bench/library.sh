#!/usr/bin/env bash
# libvintrel in process against the executable started as a process, measured in the same
# run of bench/library_bench.cpp: for each case the median and the fastest wall time over
# repetitions of one vintrel_evaluate() without the floating-point guard, with it, and
# with it from a caller that rounds downward (the guard then writes the state twice), the
# median of one start of the static executable to its exit, and the ratio of that start
# to the guarded call. A second table sets the guarded call beside the floor, the least
# correct evaluation of each case written by hand (bench/call_floor.cpp), with their ratio;
# with BEFORE naming another build's libvintrel.so, that build's call is measured in the
# same run and set beside them too.
#
#   bench/library.sh          REPETITIONS=20 CALL_REPETITIONS=200 bench/library.sh
#   BEFORE=../old/build/bench/lib/libvintrel.so bench/library.sh
#
# Needs cmake, g++ and libbenchmark-dev.
set -euo pipefail
cd "$(dirname "$0")/.."

REPETITIONS=${REPETITIONS:-10}
CALL_REPETITIONS=${CALL_REPETITIONS:-100}
BEFORE=${BEFORE:-}
calls='library|unguarded|downward|least'
if [[ -n $BEFORE ]]; then
  calls+='|before'
fi

cmake --preset bench >/dev/null
cmake --build --preset bench --target library_bench -j2 >/dev/null

# The calls in process: many short repetitions, whose fastest is the least disturbed by
# other work on the machine. The process starts: REPETITIONS longer ones.
{
  VINTREL_BEFORE=$BEFORE build/bench/bench/library_bench --benchmark_filter="^($calls)/" \
    --benchmark_repetitions="$CALL_REPETITIONS" --benchmark_min_time=0.02 --benchmark_report_aggregates_only=true \
    --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null
  build/bench/bench/library_bench --benchmark_filter='^process/' --benchmark_repetitions="$REPETITIONS" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null
} |
  awk -F, -v before="$BEFORE" '$1 ~ /_(median|min)"$/ {
      name = $1; gsub(/"/, "", name); statistic = name; sub(/.*_/, "", statistic); sub(/_[a-z]+$/, "", name)
      sub(/\/real_time$/, "", name)
      split(name, part, "/"); kind = part[1]; k = part[2]
      label[k] = $8; gsub(/"/, "", label[k])
      wall[statistic, kind, k] = $3; if (k + 1 > n) n = k + 1
    }
    function row(statistic, k) {
      printf "| `%s` | %s | %.1f ns | %.1f ns | %.1f ns | %+.1f ns |", label[k], statistic, wall[statistic, "unguarded", k],
             wall[statistic, "library", k], wall[statistic, "downward", k],
             wall[statistic, "library", k] - wall[statistic, "unguarded", k]
    }
    END {
      printf "| case | statistic | in process, no guard | in process | in process, caller rounding downward | guard cost | process start to exit | ratio |\n"
      printf "|---|---|---:|---:|---:|---:|---:|---:|\n"
      for (k = 0; k < n; ++k) {
        row("median", k)
        printf " %.1f µs | %.0f |\n", wall["median", "process", k] / 1000, wall["median", "process", k] / wall["median", "library", k]
        row("min", k)
        printf " | |\n"
      }
      printf "\n| case | statistic | floor (hand-written) | vintrel_evaluate | ratio |%s\n",
             before != "" ? " before | ratio |" : ""
      printf "|---|---|---:|---:|---:|%s\n", before != "" ? "---:|---:|" : ""
      for (k = 0; k < n; ++k) {
        for (s = 0; s < 2; ++s) {
          statistic = s == 0 ? "median" : "min"
          printf "| `%s` | %s | %.1f ns | %.1f ns | %.2f |", label[k], statistic, wall[statistic, "least", k],
                 wall[statistic, "library", k], wall[statistic, "library", k] / wall[statistic, "least", k]
          if (before != "") {
            printf " %.1f ns | %.2f |", wall[statistic, "before", k], wall[statistic, "before", k] / wall[statistic, "least", k]
          }
          printf "\n"
        }
      }
    }'
echo
echo "Median and fastest of $CALL_REPETITIONS repetitions of each call (at least 20 ms each), median of"
echo "$REPETITIONS repetitions of each process start; bench/library_bench.cpp says what is timed."
