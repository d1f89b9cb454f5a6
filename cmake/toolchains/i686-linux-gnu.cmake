# Cross-compiles for Linux on 32-bit x86 (Debian: g++-i686-linux-gnu, qemu-user-static).
#
#   cmake --workflow --preset cross-i686   or   cmake -B build/x -DCMAKE_TOOLCHAIN_FILE=<this file>
set(VINTREL_CROSS_TRIPLE i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(VINTREL_QEMU_ARCH i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-qemu.cmake)
