#!/usr/bin/env bash
# libvintrel as a user gets it: the exported symbols of the shared library, the files of
# each install component, consumers built against an installed (and then moved) prefix
# (a C program through pkg-config, shared and static; a C++ program through
# find_package; a Python script through ctypes), and the ABI against its record.
# Expects .ci/run to have run apt-get update and the ci preset.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

apt-get install -y -qq --no-install-recommends cmake make gcc g++ libgtest-dev pkg-config python3 \
  abigail-tools >/dev/null

echo "== library: build (ci preset)"
cmake --preset ci >/dev/null
cmake --build --preset ci

echo "== library: only the vintrel_ functions of the header are exported"
exported=$(nm -D --defined-only build/ci/lib/libvintrel.so.1 | awk '$2 != "A" { print $3 }' | sort | paste -sd' ')
echo "library: exports $exported"
[[ $exported == "vintrel_evaluate@@VINTREL_1 vintrel_version_number@@VINTREL_1 vintrel_version_string@@VINTREL_1" ]]

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== library: the files of each install component"
# sqlite and postgresql: the SQL extensions, where build/ci has found their databases'
# development files (.ci/sql.sh checks them).
for component in runtime library development sqlite postgresql; do
  mkdir -p "$work/$component"
  cmake --install build/ci --prefix "$work/$component" --component "$component" >/dev/null
  (cd "$work/$component" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$work/$component.files"
  echo "$component:" $(cat "$work/$component.files")
done
cmake --install build/ci --prefix "$work/all" >/dev/null
(cd "$work/all" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort) >"$work/all.files"
# Every installed file belongs to exactly one component.
if ! diff <(sort "$work"/{runtime,library,development,sqlite,postgresql}.files) "$work/all.files"; then
  echo "library: the components do not add up to the whole installation (above)"
  exit 1
fi
expect() {
  local component=$1
  shift
  for file in "$@"; do
    grep -qx "$file" "$work/$component.files" || { echo "library: $file missing from $component"; exit 1; }
  done
}
expect runtime bin/vintrel share/man/man1/vintrel.1
expect library lib/libvintrel.so.1 lib/libvintrel.so.1.0.0
expect development include/vintrel/vintrel.h lib/libvintrel.a lib/libvintrel.so lib/pkgconfig/vintrel.pc \
  lib/pkgconfig/vintrel-static.pc \
  lib/cmake/vintrel/vintrel-config.cmake lib/cmake/vintrel/vintrel-config-version.cmake share/man/man3/vintrel.3
if grep -q '\.so' "$work/runtime.files"; then
  echo "library: the runtime component holds a library"
  exit 1
fi

# The consumers use the installation after it has been moved: nothing in it may point to
# the place it was installed to.
prefix=$work/moved/prefix
mkdir -p "$work/moved"
mv "$work/all" "$prefix"
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig LD_LIBRARY_PATH=$prefix/lib

echo "== library: a C99 program through pkg-config, shared and static"
echo "library: pkg-config --cflags --libs vintrel: $(pkg-config --cflags --libs vintrel)"
# shellcheck disable=SC2046
gcc -std=c99 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags vintrel) tests/consumers/consumer.c \
  $(pkg-config --libs vintrel) -o "$work/c_shared"
# shellcheck disable=SC2046
gcc -std=c99 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags vintrel) tests/consumers/consumer.c \
  -static $(pkg-config --libs vintrel) -o "$work/c_static"
"$work/c_shared"
LD_LIBRARY_PATH= "$work/c_static"
readelf -d "$work/c_shared" | grep 'NEEDED.*libvintrel\.so\.1' >/dev/null

echo "== library: the archive through pkg-config vintrel-static, the rest linked as usual"
echo "library: pkg-config --libs vintrel-static: $(pkg-config --libs vintrel-static)"
# shellcheck disable=SC2046
gcc -std=c99 -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags vintrel-static) tests/consumers/consumer.c \
  $(pkg-config --libs vintrel-static) -o "$work/c_archive"
LD_LIBRARY_PATH= "$work/c_archive"
if ldd "$work/c_archive" | grep libvintrel; then
  echo "library: a program linked through vintrel-static still loads libvintrel (above)"
  exit 1
fi

echo "== library: a host built with gcc -Ofast (flush-to-zero at start-up), shared and static"
for pc in vintrel vintrel-static; do
  # shellcheck disable=SC2046
  gcc -std=c99 -Ofast -Wall -Wextra -Wpedantic -Werror $(pkg-config --cflags $pc) \
    tests/consumers/fast_math_consumer.c $(pkg-config --libs $pc) -lm -o "$work/fast_math_$pc"
  "$work/fast_math_$pc"
done

echo "== library: a C++ program through find_package(vintrel 1 CONFIG)"
cmake -S tests/consumers/cmake -B "$work/cmake_consumer" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
cmake --build "$work/cmake_consumer" -j 2 >/dev/null
"$work/cmake_consumer/cmake_consumer"
LD_LIBRARY_PATH= "$work/cmake_consumer/cmake_consumer_static"
# Another major version is not satisfied by this one.
if cmake -S tests/consumers/cmake -B "$work/cmake_wrong" -DCMAKE_PREFIX_PATH="$prefix" \
  -DVINTREL_WANTED_VERSION=2 >/dev/null 2>&1; then
  echo "library: find_package(vintrel 2) accepted version $(pkg-config --modversion vintrel)"
  exit 1
fi

echo "== library: Python through ctypes"
python3 tests/consumers/ctypes_consumer.py "$prefix/lib/libvintrel.so.1"

echo "== library: the ABI of libvintrel.so.1 against abi/libvintrel.so.1.abi"
bash abi/abi.sh check
