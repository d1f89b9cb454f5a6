#!/usr/bin/env bash
# Hostile-input stage: every test under AddressSanitizer and UndefinedBehaviorSanitizer,
# each fuzz target for a bounded time, and the end-to-end tests with every started vintrel
# under valgrind. Expects .ci/run to have run apt-get update.
#
# VINTREL_FUZZ_SECONDS sets the time per fuzz target (default 60); the targets run two at a
# time, each on one core. VINTREL_MEMCHECK_BUILD names a folder already configured and
# built as the memcheck preset (.ci/run passes its dev build); by default the memcheck
# preset is built here.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends \
  cmake make g++ libgtest-dev clang libclang-rt-dev valgrind >/dev/null

fuzz_seconds=${VINTREL_FUZZ_SECONDS:-60}

echo "== every test under AddressSanitizer and UndefinedBehaviorSanitizer (g++)"
cmake --workflow --preset sanitize

echo "== fuzz targets, ${fuzz_seconds} s each, two at a time ($(clang++ --version | head -n 1), libFuzzer, sanitizers)"
cmake --workflow --preset fuzz
fuzz_dir=build/fuzz/fuzz
# fuzz_target <name>: runs one libFuzzer program for the set time; its output goes to a log.
fuzz_target() {
  # New inputs go to a scratch folder; the seeds in the repository are only read.
  local work=build/fuzz/work/$1
  mkdir -p "$work" build/fuzz/artifacts
  "$fuzz_dir/fuzz_$1" -max_total_time="$fuzz_seconds" -timeout=30 -print_final_stats=1 \
    -artifact_prefix="build/fuzz/artifacts/$1-" "$work" "fuzz/corpus/$1" >"build/fuzz/work/$1.log" 2>&1
}
# fuzz_report <name> <status>: the summary of a run, or its end and how to reproduce it.
fuzz_report() {
  local log=build/fuzz/work/$1.log
  if [[ $2 -ne 0 ]]; then
    tail -n 60 "$log"
    echo "fuzz_$1 failed; the input is in build/fuzz/artifacts/," \
      "and $fuzz_dir/fuzz_${1}_replay reproduces it"
    return 1
  fi
  echo "fuzz_$1: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -n 1)"
}
if [[ -x $fuzz_dir/fuzz_evaluate ]]; then
  fuzz_failed=0
  for pair in "evaluate parse_real" "parse_integer command_line" "batch_record"; do
    read -r first second <<<"$pair"
    fuzz_target "$first" &
    first_pid=$!
    second_status=0
    if [[ -n $second ]]; then
      fuzz_target "$second" || second_status=$?
    fi
    first_status=0
    wait "$first_pid" || first_status=$?
    fuzz_report "$first" "$first_status" || fuzz_failed=1
    if [[ -n $second ]]; then
      fuzz_report "$second" "$second_status" || fuzz_failed=1
    fi
  done
  [[ $fuzz_failed -eq 0 ]] || exit 1
else
  echo "libFuzzer is not available with this compiler: fuzz targets skipped"
fi

echo "== memcheck: the end-to-end and hostile-input tests, every vintrel they start (the shipped entry) under valgrind"
memcheck=${VINTREL_MEMCHECK_BUILD:-}
if [[ -z $memcheck ]]; then
  memcheck=build/memcheck
  cmake --preset memcheck
  cmake --build --preset memcheck
else
  echo "memcheck: the build in $memcheck"
fi
logs=$memcheck/valgrind
rm -rf "$logs"
mkdir -p "$logs"
failed=0
# Under valgrind a closed standard output is not closed: valgrind's own files take file
# descriptor 1, so the runs that expect a failed write are left out here (the runs with a
# broken pipe and a full device stay). So are the sandboxed runs: a file-size limit or a
# seccomp filter would act on valgrind itself, which writes its log and handles signals.
for test in end_to_end_test hostile_test; do
  # A child that valgrind finds at fault exits with 99, which its test reports as a wrong
  # status; a fault in the test program itself makes it exit with 99 too.
  valgrind --trace-children=yes --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
    --log-file="$logs/$test.%p.log" "$memcheck/tests/$test" --gtest_brief=1 \
    --gtest_filter=-Hostile.StandardOutputClosed:EndToEnd.UndeliveredLineEndsWithStatus1:HostileSandbox.* || failed=1
done
checked=$( (grep -l 'Command: .*/vintrel' "$logs"/*.log || true) | wc -l)
faulty=$(grep -lE 'ERROR SUMMARY: [1-9]' "$logs"/*.log || true)
if [[ -n $faulty ]]; then
  for log in $faulty; do
    cat "$log"
  done
  failed=1
fi
echo "memcheck: $checked runs of vintrel checked, $(echo -n "$faulty" | grep -c . || true) with errors"
if [[ $checked -eq 0 || $failed -ne 0 ]]; then
  echo "memcheck failed"
  exit 1
fi
