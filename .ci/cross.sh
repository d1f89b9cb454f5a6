#!/usr/bin/env bash
# Other architectures: cross-compiles vintrel, its tests and the fuzz replay programs with
# Debian's cross compilers (warnings as errors) and runs the whole suite under Debian's
# qemu-user-static, one architecture after the other. The emulator is started by path,
# so the machine needs no binfmt_misc registration.
set -euo pipefail
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive

ARCHITECTURES=(aarch64 s390x i686 riscv64)

packages=(qemu-user-static googletest)
for arch in "${ARCHITECTURES[@]}"; do
  packages+=("g++-$arch-linux-gnu")
done
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null

# The reader's machine-dependent paths, as the compiler sees the target: the 128-bit
# product (or its 64-bit fallback) and the eight-digit reader (little-endian only).
describe_paths() {
  local macros
  macros=$("$1-g++" -dM -E -x c++ /dev/null)
  local product="128-bit integer" digits="eight at a time"
  grep -q '__SIZEOF_INT128__' <<<"$macros" || product="64-bit fallback"
  grep -q '__BYTE_ORDER__ __ORDER_LITTLE_ENDIAN__' <<<"$macros" || digits="one at a time (big-endian)"
  echo "cross-$2: product: $product; digits: $digits"
}

stage_start=$SECONDS
for arch in "${ARCHITECTURES[@]}"; do
  echo "== cross-$arch: build, then every test under qemu-user"
  describe_paths "$arch-linux-gnu" "$arch"
  start=$SECONDS
  cmake --workflow --preset "cross-$arch"
  echo "cross-$arch: libvintrel floating-point guard:" \
    "$(sed -n 's/^VINTREL_FLOATING_POINT_GUARD_CHOICE:INTERNAL=//p' "build/cross-$arch/CMakeCache.txt")"
  echo "cross-$arch: $((SECONDS - start)) s"
done
echo "cross: all architectures in $((SECONDS - stage_start)) s"
