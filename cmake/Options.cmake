# Every build switch of the project, in one place.

option(VINTREL_BUILD_TESTS "Build the unit and end-to-end tests" ${PROJECT_IS_TOP_LEVEL})
option(VINTREL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
option(VINTREL_STATIC "Link the vintrel executable statically where the toolchain allows it" ON)
# How the executable starts on Linux: without the C library ("freestanding": its own entry
# and system calls; x86-64, aarch64, s390x, riscv64 and i686), through it ("hosted"), or
# the first where the configure step can link it with the build's flags ("auto"). The
# configure step prints the choice, and the reason when it falls back.
set(VINTREL_ENTRY "auto" CACHE STRING "How the executable starts: auto, freestanding or hosted")
set_property(CACHE VINTREL_ENTRY PROPERTY STRINGS auto freestanding hosted)
if(NOT VINTREL_ENTRY MATCHES "^(auto|freestanding|hosted)$")
  message(FATAL_ERROR "VINTREL_ENTRY must be auto, freestanding or hosted, not '${VINTREL_ENTRY}'")
endif()
# Start-up measurements against a do-nothing floor and the real-number reader's benchmark
# (needs Google Benchmark); run by bench/run.sh, never by the tests.
option(VINTREL_BUILD_BENCH "Build the benchmarks" OFF)
# Replay programs for the fuzz targets with any compiler; libFuzzer programs where the
# compiler offers -fsanitize=fuzzer (clang).
option(VINTREL_BUILD_FUZZERS "Build the fuzz targets and their replay programs" OFF)

# The error line sends the reader to this address. It is part of the program's output, so
# it is fixed at configure time and lives in exactly one place.
set(VINTREL_DOCS_URL "https://vintrel.example.org/docs"
    CACHE STRING "Web address of the documentation named in the error line")
if(VINTREL_DOCS_URL MATCHES "[\"\\\\\n]")
  message(FATAL_ERROR "VINTREL_DOCS_URL must not contain quotes, backslashes or line breaks")
endif()

# The decimal-to-double corpus, read where it lies and never copied: the real-number tests
# skip it when the folder is absent, and the benchmark then generates its own texts.
set(VINTREL_CORPUS_DIR "${PROJECT_SOURCE_DIR}/../shared/testdata/parse-number-fxx"
    CACHE PATH "Folder of the parse-number-fxx corpus of decimal texts and their doubles")

set(CMAKE_CXX_EXTENSIONS OFF)

# libvintrel: the evaluation as a shared and a static library with a C API, its header,
# and the CMake and pkg-config files to find it (src/library/library.cmake).
option(VINTREL_BUILD_LIBRARY "Build libvintrel, the evaluation as a library with a C API" ON)
# How libvintrel sets round-to-nearest, no flushing and masked exceptions around each call
# and gives the caller's floating-point state back: through the registers of the target
# (x86_64, x86_32, aarch64, s390x, riscv64), through <cfenv> (cfenv), or not at all where
# the state is fixed (fixed: WebAssembly). "auto" picks from the target processor.
set(VINTREL_FLOATING_POINT_GUARD "auto" CACHE STRING
    "How libvintrel keeps the caller's floating-point state out: auto, x86_64, x86_32, aarch64, s390x, riscv64, cfenv or fixed")
set_property(CACHE VINTREL_FLOATING_POINT_GUARD PROPERTY STRINGS auto x86_64 x86_32 aarch64 s390x riscv64 cfenv fixed)
if(NOT VINTREL_FLOATING_POINT_GUARD MATCHES "^(auto|x86_64|x86_32|aarch64|s390x|riscv64|cfenv|fixed)$")
  message(FATAL_ERROR "VINTREL_FLOATING_POINT_GUARD must be auto, x86_64, x86_32, aarch64, s390x, riscv64, cfenv "
                      "or fixed, not '${VINTREL_FLOATING_POINT_GUARD}'")
endif()

# The faces that evaluate many times in one process, libvintrel.so, vintrel-batch and
# vintrel.wasm, linked with link-time optimisation where the toolchain can: an evaluation
# then runs without calls between the core's units. The executable, started once per
# evaluation, and the static library, whose objects any caller's linker must be able to
# use, are built as usual.
option(VINTREL_LTO "Link libvintrel.so, vintrel-batch and vintrel.wasm with link-time optimisation where supported" ON)

# The SQL faces (bindings/sqlite, bindings/postgresql): a SQLite loadable extension and a
# PostgreSQL extension over libvintrel. Each is built where its database's development
# files are found (libsqlite3-dev; pg_config with the server's headers,
# postgresql-server-dev-*), and the configure says when they are not; neither is built
# without VINTREL_BUILD_LIBRARY or when cross-compiling.
option(VINTREL_BUILD_SQLITE "Build the SQLite extension where SQLite's development files are found" ON)
option(VINTREL_BUILD_POSTGRESQL "Build the PostgreSQL extension where the server's development files are found" ON)

# GoogleTest for cross builds, compiled from source with the cross compiler (Debian's
# googletest package puts the source here); native builds use the installed GoogleTest.
set(VINTREL_GOOGLETEST_SOURCE_DIR "/usr/src/googletest"
    CACHE PATH "GoogleTest source folder, built with the tests when cross-compiling")

# A WebAssembly target (cmake/toolchains/wasm32.cmake, the wasm preset) builds the module
# vintrel.wasm alone: no executable, no libvintrel, and nothing that runs on the build
# machine, so no tests, fuzz replays or benchmarks (the module is tested from Node,
# bindings/js).
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "wasm32")
  set(VINTREL_WASM ON)
  foreach(switch IN ITEMS VINTREL_BUILD_TESTS VINTREL_BUILD_LIBRARY VINTREL_BUILD_FUZZERS VINTREL_BUILD_BENCH
                        VINTREL_BUILD_SQLITE VINTREL_BUILD_POSTGRESQL)
    set(${switch} OFF)
  endforeach()
else()
  set(VINTREL_WASM OFF)
endif()
