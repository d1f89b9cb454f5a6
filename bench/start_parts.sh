#!/usr/bin/env bash
# Where vintrel's start stands against the least correct program, part by part. In each
# round, each program below is run in alternating pairs with the least correct program
# (bench/least_correct.cpp, bench/side_by_side.cpp) and the median of the pair ratios is
# printed; the last line gives the median over the rounds. The programs:
#   least correct    against itself: the noise of the machine
#   + guard          the stack protector's guard seeded as vintrel seeds it; the guard
#                    lives in writable memory, a second segment of the file
#   + guard + size   the same, with untouched read-only data that makes the file about as
#                    large as vintrel
#   vintrel          + 7 5 total, and gt 10 9.5 bigger yes no
# Where vintrel starts with the C library there is no least correct program to measure.
#
#   bench/start_parts.sh          PAIRS=3000 ROUNDS=4 bench/start_parts.sh
#
# Needs cmake, g++ and libbenchmark-dev (for the bench preset).
set -euo pipefail
cd "$(dirname "$0")/.."

PAIRS=${PAIRS:-2000}
ROUNDS=${ROUNDS:-3}
BUILD=build/bench

cmake --preset bench >/dev/null
cmake --build "$BUILD" --target vintrel vintrel_least_correct vintrel_least_guarded vintrel_least_padded side_by_side \
  >/dev/null
if [[ ! -x $BUILD/vintrel_least_correct ]]; then
  echo "bench/start_parts.sh: vintrel starts through the C library here; nothing to compare" >&2
  exit 2
fi

LEAST=$BUILD/vintrel_least_correct
labels=('least correct (the noise)' '+ guard' '+ guard + size' '`+ 7 5 total`' '`gt 10 9.5 bigger yes no`')
programs=("$LEAST" "$BUILD/vintrel_least_guarded" "$BUILD/vintrel_least_padded" "$BUILD/vintrel" "$BUILD/vintrel")
arguments=('+ 7 5 total' '+ 7 5 total' '+ 7 5 total' '+ 7 5 total' 'gt 10 9.5 bigger yes no')

sizes=()
for program in "${programs[@]}"; do
  sizes+=("$(stat -c %s "$program")")
done

declare -A ratio
for ((round = 1; round <= ROUNDS; ++round)); do
  for i in "${!programs[@]}"; do
    read -ra args <<<"${arguments[$i]}"
    # Fourth field: the median of the ratios within pairs.
    ratio[$i,$round]=$("$BUILD/bench/side_by_side" "$PAIRS" "$LEAST" "${programs[$i]}" "${args[@]}" | awk '{ print $4 }')
  done
done

printf '| program | file bytes |'
for ((round = 1; round <= ROUNDS; ++round)); do printf ' round %d |' "$round"; done
printf ' median |\n|---|---:|'
for ((round = 0; round <= ROUNDS; ++round)); do printf -- '---:|'; done
printf '\n'
for i in "${!programs[@]}"; do
  printf '| %s | %s |' "${labels[$i]}" "${sizes[$i]}"
  values=()
  for ((round = 1; round <= ROUNDS; ++round)); do
    printf ' %s |' "${ratio[$i,$round]}"
    values+=("${ratio[$i,$round]}")
  done
  printf ' %s |\n' "$(printf '%s\n' "${values[@]}" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')"
done
echo
echo "Median pair ratio of wall time to the least correct program, $PAIRS pairs per cell."
