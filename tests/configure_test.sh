#!/usr/bin/env bash
# A configure that fails because the C++ compiler is missing leaves nothing behind that
# spoils the next one: once the compiler is there, the same command in the same folder
# gives an optimised build, as in a fresh folder.
#
#   configure_test.sh <cmake> <generator> <source folder> <a working C++ compiler>
#
# The compiler is "installed" by putting a link to the working one on PATH under a name
# that nothing else has.
set -uo pipefail

if [[ $# -ne 4 ]]; then
  echo "usage: $0 <cmake> <generator> <source folder> <C++ compiler>" >&2
  exit 2
fi
cmake=$1 generator=$2 source=$3 compiler=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
export PATH="$work/bin:$PATH"
name=vintrel-test-c++

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

# configure <folder> [option...]: a RelWithDebInfo configure without tests, as the fuzz
# preset makes one; the output goes to <folder>.log. What is checked here happens before
# and in project(); what comes after it is left out where an option allows, since it takes
# most of a configure's time and none of it touches the flags: the freestanding entry's
# probe (a build of the core's sources), the link-time optimisation probe and the library
# with the SQL modules' lookups.
configure() {
  local folder=$1
  shift
  "$cmake" -G "$generator" -S "$source" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVINTREL_BUILD_TESTS=OFF \
    -DVINTREL_ENTRY=hosted -DVINTREL_LTO=OFF -DVINTREL_BUILD_LIBRARY=OFF "$@" >"$folder.log" 2>&1
}

# cached <folder> <variable>: the value in the folder's cache, or "(none)".
cached() {
  local line
  line=$(grep -E "^$2:[A-Z]+=" "$1/CMakeCache.txt" 2>/dev/null) || {
    echo "(none)"
    return
  }
  echo "${line#*=}"
}

echo "== a missing compiler, then the same command once it is installed"
if configure "$work/fuzz" -DCMAKE_CXX_COMPILER=$name; then
  fail "the configure succeeded without its compiler"
fi
grep -q "$name was not found" "$work/fuzz.log" || fail "the failure does not name the missing compiler: $(cat "$work/fuzz.log")"
flags=$(cached "$work/fuzz" CMAKE_CXX_FLAGS_RELWITHDEBINFO)
[[ $flags == "(none)" ]] || fail "the failed configure cached CMAKE_CXX_FLAGS_RELWITHDEBINFO='$flags'"
ln -s "$(command -v "$compiler")" "$work/bin/$name"
configure "$work/fuzz" -DCMAKE_CXX_COMPILER=$name || fail "the configure with the compiler installed failed: $(cat "$work/fuzz.log")"
flags=$(cached "$work/fuzz" CMAKE_CXX_FLAGS_RELWITHDEBINFO)
[[ $flags == *-O* ]] || fail "after installing the compiler, CMAKE_CXX_FLAGS_RELWITHDEBINFO='$flags' (not optimised)"

echo "== a compiler named by a toolchain file, missing, then installed"
# A toolchain file names its compiler only inside project(), so the failure caches the
# empty flags there; the next configure must drop them.
rm "$work/bin/$name"
echo "set(CMAKE_CXX_COMPILER $name)" >"$work/toolchain.cmake"
if configure "$work/cross" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake"; then
  fail "the configure with the toolchain file succeeded without its compiler"
fi
ln -s "$(command -v "$compiler")" "$work/bin/$name"
configure "$work/cross" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" ||
  fail "the configure with the toolchain file and its compiler failed: $(cat "$work/cross.log")"
flags=$(cached "$work/cross" CMAKE_CXX_FLAGS_RELWITHDEBINFO)
[[ $flags == *-O* ]] || fail "with the toolchain file, CMAKE_CXX_FLAGS_RELWITHDEBINFO='$flags' (not optimised)"

echo "== a folder spoiled by an earlier failure is mended"
mkdir -p "$work/spoiled"
{
  echo "CMAKE_HOME_DIRECTORY:INTERNAL=$source"
  echo "CMAKE_CACHEFILE_DIR:INTERNAL=$work/spoiled"
  echo "CMAKE_CXX_COMPILER:UNINITIALIZED=$name"
  for config in DEBUG RELEASE RELWITHDEBINFO MINSIZEREL; do
    echo "CMAKE_CXX_FLAGS_$config:STRING="
  done
} >"$work/spoiled/CMakeCache.txt"
configure "$work/spoiled" || fail "the configure of the spoiled folder failed: $(cat "$work/spoiled.log")"
for config in RELEASE RELWITHDEBINFO; do
  flags=$(cached "$work/spoiled" "CMAKE_CXX_FLAGS_$config")
  [[ $flags == *-O* ]] || fail "in the spoiled folder, CMAKE_CXX_FLAGS_$config='$flags' (not optimised)"
done

echo "== flags given on purpose are kept, empty ones too"
configure "$work/chosen" -DCMAKE_CXX_COMPILER="$compiler" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=" \
  "-DCMAKE_CXX_FLAGS_RELEASE=-O1" || fail "the configure with chosen flags failed: $(cat "$work/chosen.log")"
flags=$(cached "$work/chosen" CMAKE_CXX_FLAGS_RELWITHDEBINFO)
[[ -z $flags ]] || fail "an empty CMAKE_CXX_FLAGS_RELWITHDEBINFO given on purpose became '$flags'"
flags=$(cached "$work/chosen" CMAKE_CXX_FLAGS_RELEASE)
[[ $flags == -O1 ]] || fail "CMAKE_CXX_FLAGS_RELEASE=-O1 given on purpose became '$flags'"

echo "== a compiler without the sanitizers' runtimes, then with them"
# The first stands in for clang without libclang-rt-dev: it links nothing that asks for a
# sanitizer. The second for the same with the runtimes: it leaves the sanitizer flags out.
sanitizing=vintrel-test-sanitizing-c++
real=$(command -v "$compiler")
cat >"$work/bin/$sanitizing" <<WRAPPER
#!/bin/bash
for arg; do [[ \$arg != -fsanitize=* ]] || { echo "ld: cannot find libclang_rt.asan.a" >&2; exit 1; }; done
exec "$real" "\$@"
WRAPPER
chmod +x "$work/bin/$sanitizing"
if configure "$work/sanitizers" -DCMAKE_CXX_COMPILER=$sanitizing "-DCMAKE_CXX_FLAGS=-fsanitize=address"; then
  fail "the configure succeeded although the compiler cannot link with the sanitizers"
fi
# CMake wraps the message's lines: compare with the line breaks as spaces.
said=$(tr -s ' \n' '  ' <"$work/sanitizers.log")
[[ $said == *"cannot link a program with the sanitizers"* && $said == *"cannot find libclang_rt.asan.a"* ]] ||
  fail "the failure names neither the sanitizers nor the linker's complaint: $(cat "$work/sanitizers.log")"
flags=$(cached "$work/sanitizers" CMAKE_CXX_FLAGS_RELWITHDEBINFO)
[[ $flags == "(none)" ]] || fail "the failed sanitizer configure cached CMAKE_CXX_FLAGS_RELWITHDEBINFO='$flags'"
cat >"$work/bin/$sanitizing" <<WRAPPER
#!/bin/bash
args=()
for arg; do [[ \$arg == -fsanitize=* ]] || args+=("\$arg"); done
exec "$real" "\${args[@]}"
WRAPPER
configure "$work/sanitizers" -DCMAKE_CXX_COMPILER=$sanitizing "-DCMAKE_CXX_FLAGS=-fsanitize=address" ||
  fail "the configure with the sanitizers' runtimes failed: $(cat "$work/sanitizers.log")"
flags=$(cached "$work/sanitizers" CMAKE_CXX_FLAGS_RELWITHDEBINFO)
[[ $flags == *-O* ]] || fail "after installing the runtimes, CMAKE_CXX_FLAGS_RELWITHDEBINFO='$flags' (not optimised)"

[[ $failed -eq 0 ]] && echo "configure: all passed"
exit $failed
