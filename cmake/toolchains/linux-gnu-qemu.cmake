# Shared by the Linux cross toolchains (<triple>.cmake beside this file): Debian's cross
# compiler g++-<triple>, its headers and libraries under /usr/<triple>, and Debian's
# qemu-user-static as the emulator, so that ctest runs every test program, and the tests
# every vintrel they start, on the emulated processor.
#
# The including file sets VINTREL_CROSS_TRIPLE (aarch64-linux-gnu), CMAKE_SYSTEM_PROCESSOR
# and VINTREL_QEMU_ARCH (the name in qemu-<arch>-static).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${VINTREL_CROSS_TRIPLE}-gcc)  # for the C consumer of libvintrel
set(CMAKE_CXX_COMPILER ${VINTREL_CROSS_TRIPLE}-g++)

# Headers and libraries come from the target's tree only; programs from the build machine.
set(VINTREL_CROSS_ROOT /usr/${VINTREL_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH ${VINTREL_CROSS_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator by its full path (the tests start it themselves), with -L so that the
# dynamically linked test programs find the target's loader and C library. Started
# explicitly, it needs no binfmt_misc registration on the machine.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(VINTREL_QEMU qemu-${VINTREL_QEMU_ARCH}-static)
  if(NOT VINTREL_QEMU)
    message(FATAL_ERROR "qemu-${VINTREL_QEMU_ARCH}-static not found: install Debian's qemu-user-static "
                        "to run the ${VINTREL_CROSS_TRIPLE} tests")
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VINTREL_QEMU};-L;${VINTREL_CROSS_ROOT}")
endif()
