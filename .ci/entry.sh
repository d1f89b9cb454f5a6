#!/usr/bin/env bash
# The entry under the build configurations that distributions use: link-time optimisation
# with g++ (Debian's and Ubuntu's -flto=auto -ffat-lto-objects) and with clang++ (CMake's
# own switch) must choose the entry without the C library, link it and pass the
# end-to-end, hostile-input and entry tests; coverage and the sanitizers in the Release
# flags must choose the entry through the C library, and pass the same tests, as must a
# Debug build with the C++ library's assertions. Only the executable and those tests are
# built. Before them, configure-only rows check the fallback's reason (gold, clang with
# -static-pie, the assertions in a Release build) and that x87 arithmetic in the Release
# flags is overridden. Expects .ci/run to have run apt-get update.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq --no-install-recommends cmake make g++ clang libclang-rt-dev libgtest-dev strace >/dev/null

TARGETS=(vintrel end_to_end_test hostile_test entry_test)
TESTS='^((small|large)_environment\.)?(EndToEnd|Hostile|HostileSandbox|Entry)\.'

# check NAME EXPECTED_ENTRY CMAKE_ARGUMENTS...
check() {
  local name=$1 expected=$2
  shift 2
  local build=build/entry-$name
  echo "== $name: $*"
  rm -rf "$build"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVINTREL_BUILD_TESTS=ON -DVINTREL_BUILD_LIBRARY=OFF \
    -DVINTREL_WARNINGS_AS_ERRORS=ON "$@" >"$build.log" 2>&1 || { cat "$build.log"; exit 1; }
  local entry
  entry=$(sed -n 's/^VINTREL_ENTRY_CHOICE:INTERNAL=//p' "$build/CMakeCache.txt")
  grep -E '^-- vintrel entry' "$build.log"
  if [[ $entry != "$expected" ]]; then
    echo "$name: entry $entry, expected $expected"
    exit 1
  fi
  cmake --build "$build" -j2 --target "${TARGETS[@]}"
  if [[ $expected == freestanding ]]; then
    # The run, into which the evaluation and the output are inlined, checks its canary
    # (g++ may move the failing branch into a cold part, run.cold).
    local checks
    checks=$(objdump -d --no-show-raw-insn "$build/vintrel" |
      awk '/<_ZN7vintrel12_GLOBAL__N_13runEiPPc(\.cold)?>:/ { p = 1; next } /^$/ { p = 0 } p' |
      grep -c '__stack_chk_fail' || true)
    if ((checks == 0)); then
      echo "$name: the run has no stack-protector check"
      exit 1
    fi
    echo "$name: the run checks its canary"
  fi
  ctest --test-dir "$build" -j2 -R "$TESTS" -E "${EXCLUDE:-^$}" --output-on-failure >"$build.tests.log" ||
    { cat "$build.tests.log"; exit 1; }
  grep -E "tests passed" "$build.tests.log"
}

# reason NAME EXPECTED_ENTRY TEXT CMAKE_ARGUMENTS...: configures only, and checks the entry
# and that the configure's own line about it says TEXT (the fallback's reason).
reason() {
  local name=$1 expected=$2 text=$3
  shift 3
  local build=build/entry-$name
  echo "== $name (configure only): $*"
  rm -rf "$build"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVINTREL_BUILD_TESTS=OFF -DVINTREL_BUILD_LIBRARY=OFF "$@" \
    >"$build.log" 2>&1 || { cat "$build.log"; exit 1; }
  grep -E '^-- vintrel entry' "$build.log"
  local entry
  entry=$(sed -n 's/^VINTREL_ENTRY_CHOICE:INTERNAL=//p' "$build/CMakeCache.txt")
  if [[ $entry != "$expected" ]] || ! grep -E '^-- vintrel entry' "$build.log" | grep -qF -- "$text"; then
    echo "$name: entry $entry, expected $expected, saying '$text'"
    exit 1
  fi
}

# The fallback names the linker's own complaint, not the compiler driver's closing line.
if command -v ld.gold >/dev/null; then
  reason gold hosted "unknown -z option" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=gold
fi
reason clang-static-pie hosted "can not be used when making a PIE object" -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_EXE_LINKER_FLAGS=-static-pie
# The C++ library's assertions choose the hosted entry in an optimised build too.
reason release-assertions hosted "assertions are on" -DCMAKE_CXX_COMPILER=g++ -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS

# x87 arithmetic asked for in the build type's flags is overridden: the executable holds
# no x87 instruction, and a number read twice compares equal to itself.
if [[ $(uname -m) == x86_64 ]]; then
  reason x87-release freestanding "freestanding" -DCMAKE_CXX_COMPILER=g++ "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -mfpmath=387"
  cmake --build build/entry-x87-release -j2 --target vintrel >/dev/null
  x87=$(objdump -d --no-show-raw-insn build/entry-x87-release/vintrel | grep -cE '\s(fld|fstp|fild|fistp|fucomi|fcomi|fdiv|fmul|fadd)[a-z]*\s' || true)
  if ((x87 != 0)); then
    echo "x87-release: $x87 x87 instructions in the executable"
    exit 1
  fi
  status=0
  build/entry-x87-release/vintrel lt 0.3 0.3 >/dev/null || status=$?
  [[ $status -eq 0 ]] || { echo "x87-release: 'lt 0.3 0.3' held"; exit 1; }
  echo "x87-release: no x87 instruction; 'lt 0.3 0.3' does not hold"
fi

check gcc-lto freestanding -DCMAKE_CXX_COMPILER=g++ "-DCMAKE_CXX_FLAGS=-flto=auto -ffat-lto-objects"
check clang-lto freestanding -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
# Under a file-size limit the coverage run-time itself cannot write its counts, and says
# so on standard error: those runs are left out here.
EXCLUDE='HostileSandbox\.FileSizeLimit' check coverage hosted -DCMAKE_CXX_COMPILER=g++ "-DCMAKE_CXX_FLAGS_RELEASE=-O2 --coverage"
# The sanitizers in the build type's flags alone: the hosted entry, linked dynamically
# (AddressSanitizer refuses -static).
check sanitizers hosted -DCMAKE_CXX_COMPILER=g++ "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -fsanitize=address,undefined"
check library-assertions hosted -DCMAKE_CXX_COMPILER=g++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS

echo "entry: $((SECONDS - start)) s"
