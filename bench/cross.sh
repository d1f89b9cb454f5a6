#!/usr/bin/env bash
# The start-up on the other architectures, under qemu-user: for each, the Release
# executable's entry and size, the system calls of a run (qemu's own -strace), and the
# guest instructions of whole runs, counted by qemu itself: with -singlestep every
# translated block is one instruction, and -d exec,nochain logs each block as it runs,
# so the log holds one line per executed instruction. (valgrind does not run under qemu-user,
# and Debian's static qemu has no plugins.) The same count for the native x86-64 build
# comes next to callgrind's, as a check of the method. Runs start with an empty
# environment, so that the counts do not depend on the caller's.
#
#   bench/cross.sh                 ARCHITECTURES="riscv64 s390x" bench/cross.sh
#
# Needs cmake, qemu-user-static and the cross compilers g++-<arch>-linux-gnu.
set -euo pipefail
cd "$(dirname "$0")/.."

read -r -a architectures <<<"${ARCHITECTURES:-x86_64 aarch64 s390x riscv64 i686}"
LOG=$(mktemp)
trap 'rm -f "$LOG"' EXIT

# Instructions of a whole run under callgrind; the exit status is the program's own.
callgrind_count() {
  local report
  report=$(env -i valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null) || true
  sed -n 's/.*Collected : //p' <<<"$report"
}

qemu_name() { [[ $1 == i686 ]] && echo i386 || echo "$1"; }

DIGITS_300=$(printf '1234567890%.0s' {1..30})
CASES=("gt 10 9.5 bigger yes no" "+ 7 5 total" "round 2.5 n" "frobnicate 1 2" "lt $DIGITS_300 1e300")

printf '| architecture | entry | size | system calls of a run | instructions: %s |\n' \
  "$(printf '%s | ' "${CASES[@]:0:4}")\`lt <300 digits> 1e300\`"
printf '|---|---|---:|---|---:|---:|---:|---:|---:|\n'
for arch in "${architectures[@]}"; do
  build=build/bench-cross-$arch
  configure=(-DCMAKE_BUILD_TYPE=Release -DVINTREL_BUILD_TESTS=OFF -DVINTREL_BUILD_LIBRARY=OFF)
  [[ $arch == x86_64 ]] || configure+=("-DCMAKE_TOOLCHAIN_FILE=$PWD/cmake/toolchains/$arch-linux-gnu.cmake")
  cmake -S . -B "$build" "${configure[@]}" >/dev/null
  cmake --build "$build" --target vintrel >/dev/null
  qemu=qemu-$(qemu_name "$arch")-static
  entry=$(sed -n 's/^VINTREL_ENTRY_CHOICE:INTERNAL=//p' "$build/CMakeCache.txt")
  calls=$(env -i "$qemu" -strace "$build/vintrel" + 7 5 total 2>&1 >/dev/null |
    sed -E -n 's/^[0-9]+ ([a-z_0-9]+)\(.*/\1/p' | paste -sd' ' -)
  counts=()
  for arguments in "${CASES[@]}"; do
    # shellcheck disable=SC2086 # the arguments of a case are words
    env -i "$qemu" -singlestep -d exec,nochain -D "$LOG" "$build/vintrel" $arguments >/dev/null || true
    counts+=("$(grep -c '^Trace' "$LOG")")
  done
  printf '| %s | %s | %s bytes | %s | %s |\n' "$arch" "$entry" "$(stat -c %s "$build/vintrel")" "$calls" \
    "$(printf '%s | ' "${counts[@]}" | sed 's/ | $//')"
  if [[ $arch == x86_64 ]] && command -v valgrind >/dev/null; then
    native=()
    for arguments in "${CASES[@]}"; do
      # shellcheck disable=SC2086
      native+=("$(callgrind_count "$build/vintrel" $arguments)")
    done
    printf '| x86_64, callgrind (check) | | | | %s |\n' "$(printf '%s | ' "${native[@]}" | sed 's/ | $//')"
  fi
done
