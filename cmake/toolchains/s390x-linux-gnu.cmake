# Cross-compiles for Linux on 64-bit IBM Z, big-endian (Debian: g++-s390x-linux-gnu, qemu-user-static).
#
#   cmake --workflow --preset cross-s390x   or   cmake -B build/x -DCMAKE_TOOLCHAIN_FILE=<this file>
set(VINTREL_CROSS_TRIPLE s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(VINTREL_QEMU_ARCH s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-qemu.cmake)
