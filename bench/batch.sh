#!/usr/bin/env bash
# vintrel-batch against a loop of in-process vintrel_evaluate() calls and against one
# vintrel process per record, in one run of bench/batch_bench.cpp (see there what is
# timed). Prints a Markdown table.
#
#   bench/batch.sh [RECORDS [SAMPLE [ROUNDS [OTHER]]]]   (defaults 1000000 2000 5; OTHER: another
#                                                         vintrel-batch to time alongside)
#
# Needs cmake, g++ and libbenchmark-dev (the bench preset builds the other benchmarks too).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset bench >/dev/null
cmake --build --preset bench --target batch_bench vintrel vintrel-batch >/dev/null
build/bench/bench/batch_bench "$@"
