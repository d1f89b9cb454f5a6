# vintrel.wasm: the evaluation as a WebAssembly module, behind the C API of
# include/vintrel/vintrel.h. Included from src/CMakeLists.txt instead of the executable and
# libvintrel when the target is wasm32 (the wasm preset, cmake/toolchains/wasm32.cmake).
#
# The module is built from the same sources as libvintrel: the core without the splitting
# of a whole command line, the C API (library/library.cpp) and scratch.cpp here. It
# imports nothing (no WASI, no JavaScript), exports its memory, vintrel_evaluate,
# vintrel_version_number and vintrel_scratch, and allocates nothing: the caller lays out
# each call above vintrel_scratch() (see scratch.cpp).

# The one public header, with the version of project(VERSION), as libvintrel has it.
set(VINTREL_PUBLIC_INCLUDE_DIR "${PROJECT_BINARY_DIR}/include")
configure_file("${PROJECT_SOURCE_DIR}/include/vintrel/vintrel.h.in" "${VINTREL_PUBLIC_INCLUDE_DIR}/vintrel/vintrel.h"
               @ONLY)

add_executable(vintrel_wasm ${VINTREL_VECTOR_SOURCES} library/library.cpp wasm/scratch.cpp)
# WebAssembly has one floating-point state (round to nearest, no flushing, no traps), so the
# library's guard around each call is the one that does nothing.
target_include_directories(vintrel_wasm PRIVATE "${VINTREL_PUBLIC_INCLUDE_DIR}"
                                                "${CMAKE_CURRENT_SOURCE_DIR}/library/floating_point/fixed")
target_link_libraries(vintrel_wasm PRIVATE vintrel_core_build vintrel::warnings vintrel::no_exceptions)
set_target_properties(vintrel_wasm PROPERTIES OUTPUT_NAME vintrel SUFFIX ".wasm" RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}"
                                              CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
# -O2: about 26 KB, and the module's call about a tenth faster than at -Os (23 KB) in
# bench/js_evaluate.mjs; -O3 (27 KB) was no faster. No debug information, and paths kept
# out of the module, so that two builds give the same bytes.
target_compile_options(vintrel_wasm PRIVATE -O2 -g0 "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
# Link-time optimisation where VINTREL_LTO_CHOICE says so (src/CMakeLists.txt): the call
# runs from the export to the line without calls between the core's units.
if(VINTREL_LTO_CHOICE)
  set_target_properties(vintrel_wasm PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
endif()
# A reactor: no entry point and no start files, so no WASI import. The stack comes first
# in memory, so that overflowing it runs below address 0 and traps instead of running
# into the data.
# The name section goes too (--strip-all): only the exports keep their names.
target_link_options(
  vintrel_wasm PRIVATE -nostartfiles LINKER:--no-entry LINKER:--export=vintrel_evaluate
  LINKER:--export=vintrel_version_number LINKER:--stack-first LINKER:-z,stack-size=65536 LINKER:--gc-sections
  LINKER:--strip-all)

# The core library of the other builds would only compile the command-line splitting for
# nothing.
set_target_properties(vintrel_core PROPERTIES EXCLUDE_FROM_ALL ON)
