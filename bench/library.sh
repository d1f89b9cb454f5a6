#!/usr/bin/env bash
# libvintrel in process against the executable started as a process, measured in the same
# run of bench/library_bench.cpp: for each case the median over repetitions of one
# vintrel_evaluate() (CPU and wall time) and of one start of the static executable to its
# exit (wall time), and their ratio.
#
#   bench/library.sh          REPETITIONS=20 bench/library.sh
#
# Needs cmake, g++ and libbenchmark-dev.
set -euo pipefail
cd "$(dirname "$0")/.."

REPETITIONS=${REPETITIONS:-10}

cmake --preset bench >/dev/null
cmake --build --preset bench --target library_bench >/dev/null

build/bench/bench/library_bench --benchmark_repetitions="$REPETITIONS" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null |
  awk -F, '$1 ~ /_median"$/ {
      name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); sub(/\/real_time$/, "", name)
      split(name, part, "/"); kind = part[1]; k = part[2]
      label[k] = $8; gsub(/"/, "", label[k])
      wall[kind, k] = $3; cpu[kind, k] = $4; if (k + 1 > n) n = k + 1
    }
    END {
      printf "| case | in process, CPU | in process, wall | process start to exit, wall | ratio (wall) |\n"
      printf "|---|---:|---:|---:|---:|\n"
      for (k = 0; k < n; ++k)
        printf "| `%s` | %.1f ns | %.1f ns | %.1f µs | %.0f |\n", label[k], cpu["library", k], wall["library", k],
               wall["process", k] / 1000, wall["process", k] / wall["library", k]
    }'
echo
echo "Median of $REPETITIONS repetitions each; bench/library_bench.cpp says what is timed."
