#!/usr/bin/env bash
# The JavaScript package (bindings/js): vintrel.wasm built twice from clean folders (the
# same bytes), the package packed from each (the same tarball), and the Node tests: the
# module's imports, exports and size; every vector of tests/face_vectors.cpp against
# libvintrel and the executable; the API's checks; the memory's bounds (past 2 GiB, the
# 1 GiB limit, a worker changing a shared argument); the command; the packed tarball in
# an empty folder with ESM, CommonJS, npx and tsc consumers, and npm pack refusing a
# package without its build; headless Chromium.
# Expects .ci/run to have run apt-get update.
set -euo pipefail
start=$SECONDS
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

# The LLVM version of the distribution's clang (14 on Debian 12, 19 on Debian 13), with
# the wasm32 C++ library and compiler run-time of the same version.
llvm=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -n 1)
if [[ -z $llvm ]]; then
  echo "js: the package lists name no clang-N for the package clang"
  exit 1
fi
echo "js: LLVM $llvm"
apt-get install -y -qq --no-install-recommends cmake make g++ libgtest-dev tar "clang-$llvm" "lld-$llvm" wasi-libc \
  "libc++-$llvm-dev-wasm32" "libc++abi-$llvm-dev-wasm32" "libclang-rt-$llvm-dev-wasm32" nodejs chromium >/dev/null
# Debian's nodejs leaves npm to its own package; other builds of nodejs bring it along.
if ! command -v npm >/dev/null; then
  apt-get install -y -qq --no-install-recommends npm >/dev/null
fi
echo "js: node $(node --version), npm $(npm --version), $(chromium --version 2>/dev/null || echo 'chromium ?')"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== js: the native executable and the vectors' writer (ci preset)"
cmake --preset ci >/dev/null
cmake --build --preset ci --target vintrel face_vectors

echo "== js: vintrel.wasm from two clean folders"
rm -rf build/wasm
cmake --preset wasm -DVINTREL_WASM_LLVM_VERSION="$llvm" >/dev/null
cmake --build --preset wasm
cmake --preset wasm -B "$work/wasm" -DVINTREL_WASM_LLVM_VERSION="$llvm" >/dev/null
cmake --build "$work/wasm" >/dev/null
cmp build/wasm/vintrel.wasm "$work/wasm/vintrel.wasm"
echo "js: vintrel.wasm has $(stat -c %s build/wasm/vintrel.wasm) bytes, the same from both builds"

cd bindings/js
echo "== js: the package's development tools (TypeScript, from package-lock.json)"
npm ci --no-audit --no-fund

echo "== js: npm pack from each build gives the same tarball"
node scripts/build.mjs "$work/wasm/vintrel.wasm"
npm pack --pack-destination "$work" >/dev/null
mv "$work"/vintrel-*.tgz "$work/second.tgz"
node scripts/build.mjs ../../build/wasm/vintrel.wasm
npm pack --pack-destination "$work"
cmp "$work"/vintrel-*.tgz "$work/second.tgz"
echo "js: $(basename "$work"/vintrel-*.tgz) $(sha256sum "$work"/vintrel-*.tgz | cut -c1-16), the same from both builds"

echo "== js: node --test"
VINTREL_NATIVE_BUILD=../../build/ci node --test test/*.test.mjs

echo "js: $((SECONDS - start)) s"
