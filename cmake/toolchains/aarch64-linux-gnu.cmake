# Cross-compiles for Linux on 64-bit ARM (Debian: g++-aarch64-linux-gnu, qemu-user-static).
#
#   cmake --workflow --preset cross-aarch64   or   cmake -B build/x -DCMAKE_TOOLCHAIN_FILE=<this file>
set(VINTREL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(VINTREL_QEMU_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-qemu.cmake)
