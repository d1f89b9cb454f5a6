# Cross-compiles for Linux on 64-bit RISC-V (Debian: g++-riscv64-linux-gnu, qemu-user-static).
#
#   cmake --workflow --preset cross-riscv64   or   cmake -B build/x -DCMAKE_TOOLCHAIN_FILE=<this file>
set(VINTREL_CROSS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(VINTREL_QEMU_ARCH riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-qemu.cmake)
