# How an executable without the C library is compiled and linked: vintrel itself, the
# benchmarks' floors, and the configure step's proof that this toolchain and these flags
# can build one (cmake/entry_probe). One function, so that the proof uses the real flags.

# vintrel_make_freestanding(<target> <runtime.cpp>): <target> gets its own _start and no
# C library; <runtime.cpp> is the source that defines what the compiler may call (the
# memory functions, the stack protector's guard and failure).
function(vintrel_make_freestanding target runtime_source)
  # The stack protector's reference value: a global on x86 (whose default, thread-local
  # storage, needs the C library to set up), a global by default on aarch64 and riscv64,
  # and the thread block on s390x (set up by its own _start).
  set(guard "")
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64|i[3-6]86|x86)$")
    set(guard -mstack-protector-guard=global)
  endif()
  # The stack protector guards every function with a buffer. Unwind tables serve only
  # exceptions and debuggers' backtraces: left out (-fno-unwind-tables too, as aarch64
  # keeps them otherwise). The same code-generation options go to the link, where a
  # link-time-optimised build compiles the code.
  # riscv64 puts small constants (the signal set, floating-point constants, the guard's
  # multiplier) in .srodata, which the default linker script places in the writable data
  # beside the guard: no small-data sections, so that they land in .rodata, read-only.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "riscv64")
    list(APPEND guard -msmall-data-limit=0)
  endif()
  set(hardening -fno-pie -fstack-protector-strong ${guard} -fno-asynchronous-unwind-tables
                -fno-unwind-tables)
  target_compile_options(${target} PRIVATE ${hardening} -ffunction-sections -fdata-sections)
  # The runtime is compiled as a plain object, never into link-time-optimised code:
  # the calls to memset and the guard that code generation adds at the link must find
  # real definitions. -ffreestanding (and -fno-tree-loop-distribute-patterns on g++)
  # keep the optimiser from turning each byte loop into a call to the very function it
  # implements.
  set_property(SOURCE "${runtime_source}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS
               -ffreestanding -fno-lto $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>)
  # No C library and no start files; libgcc only for an arithmetic helper the compiler
  # may call. Static at a fixed address: a position-independent executable would have to
  # apply its own relocations at every start (the tables of names hold addresses), which
  # costs instructions and a copy of every page it patches; the kernel still places the
  # stack at random. No page is both writable and executable, and the stack is not
  # executable. The code and the read-only data share one mapping (noseparate-code): the
  # kernel maps it in with one page fault instead of two, which is 3 to 4 % of a run; the
  # price is that the constant tables are executable too. No RELRO header: without a
  # loader nothing would make those pages read-only after the start.
  target_link_options(
    ${target} PRIVATE ${hardening} -nostdlib -static $<$<CXX_COMPILER_ID:GNU>:-no-pie> LINKER:-z,noexecstack
    LINKER:-z,noseparate-code LINKER:-z,norelro LINKER:--gc-sections LINKER:--build-id=none)
  target_link_libraries(${target} PRIVATE gcc)
endfunction()

# vintrel_link_failure_reason(<result> <output>): the lines of a failed build's output that
# say why, at most three: undefined symbols first, then the linker's own lines (ld, gold,
# lld, mold: "unknown -z option", "relocation ... can not be used"), then other errors.
# The compiler driver's closing line ("collect2: error: ld returned 1 exit status",
# "linker command failed") says only that the linker failed: it is kept only when
# nothing else is there.
function(vintrel_link_failure_reason result output)
  string(REPLACE ";" "," output "${output}")
  string(REPLACE "\n" ";" lines "${output}")
  set(undefined "")
  set(linker "")
  set(errors "")
  set(generic "")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line MATCHES "undefined reference")
      list(APPEND undefined "${line}")
    elseif(line MATCHES "ld returned [0-9]+ exit status|linker command failed")
      list(APPEND generic "${line}")
    elseif(line MATCHES "(^|[/ ])(ld|ld\\.[a-z]+|lld|mold)(\\.exe)?: "
           AND NOT line MATCHES "in function|use the --help option|warning:")
      list(APPEND linker "${line}")
    elseif(line MATCHES "error:|Error:")
      list(APPEND errors "${line}")
    endif()
  endforeach()
  set(reasons ${undefined} ${linker} ${errors})
  if(NOT reasons)
    set(reasons ${generic})
  endif()
  list(LENGTH reasons count)
  if(count GREATER 3)
    list(SUBLIST reasons 0 3 reasons)
  endif()
  list(JOIN reasons "; " reasons)
  set(${result} "${reasons}" PARENT_SCOPE)
endfunction()

# vintrel_freestanding_problem(<result> SOURCES <file>... RUNTIME <runtime.cpp>): sets
# <result> to "" when an executable of these sources can be built without the C library
# here, else to the reason.
# Where the architecture and compiler have one, the real sources are compiled and linked
# in a scratch project with the build's real flags (build type, compiler and linker flags,
# link-time optimisation): flags that need the C library's run-time (coverage, a
# sanitizer, the library's assertions) fail there, not in the build. The answer is kept
# until the flags change.
function(vintrel_freestanding_problem result)
  cmake_parse_arguments(PARSE_ARGV 1 probe "" "RUNTIME" "SOURCES")
  if(NOT (CMAKE_SYSTEM_NAME STREQUAL "Linux"
          AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64|aarch64|arm64|s390x|riscv64|i[3-6]86)$"
          AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$"))
    set(${result} "it needs Linux on x86-64, aarch64, s390x, riscv64 or i686 with g++ or clang++; this is "
                  "${CMAKE_SYSTEM_NAME} on ${CMAKE_SYSTEM_PROCESSOR} with ${CMAKE_CXX_COMPILER_ID}" PARENT_SCOPE)
    return()
  endif()
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  set(flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} ${CMAKE_EXE_LINKER_FLAGS} "
            "${CMAKE_EXE_LINKER_FLAGS_${config}}")
  if(flags MATCHES "-fsanitize=")
    set(${result} "a sanitizer is on, and its run-time needs the C library" PARENT_SCOPE)
    return()
  endif()
  # Even where an optimised build proves every assertion away and links, the choice does
  # not hang on what the optimiser proved: the assertions report through the C library.
  if(flags MATCHES "_GLIBCXX_ASSERTIONS|_GLIBCXX_DEBUG")
    set(${result} "the C++ library's assertions are on, and they report through the C library" PARENT_SCOPE)
    return()
  endif()
  get_target_property(floating_point vintrel_floating_point INTERFACE_COMPILE_OPTIONS)
  if(NOT floating_point)
    set(floating_point "")
  endif()
  set(key "${CMAKE_CXX_COMPILER};${CMAKE_BUILD_TYPE};${flags};${CMAKE_INTERPROCEDURAL_OPTIMIZATION};${floating_point}")
  if(DEFINED CACHE{VINTREL_FREESTANDING_PROBE_KEY} AND VINTREL_FREESTANDING_PROBE_KEY STREQUAL key)
    set(${result} "${VINTREL_FREESTANDING_PROBE_PROBLEM}" PARENT_SCOPE)
    return()
  endif()

  message(CHECK_START "Linking vintrel without the C library with this build's flags")
  set(forwarded CMAKE_CXX_COMPILER CMAKE_BUILD_TYPE CMAKE_CXX_FLAGS CMAKE_CXX_FLAGS_${config} CMAKE_EXE_LINKER_FLAGS
                CMAKE_EXE_LINKER_FLAGS_${config} CMAKE_INTERPROCEDURAL_OPTIMIZATION CMAKE_TOOLCHAIN_FILE
                CMAKE_CXX_EXTENSIONS CMAKE_CROSSCOMPILING_EMULATOR)
  set(cmake_flags "")
  foreach(variable IN LISTS forwarded)
    if(DEFINED ${variable})
      list(APPEND cmake_flags "-D${variable}=${${variable}}")
    endif()
  endforeach()
  get_target_property(includes vintrel_core_build INTERFACE_INCLUDE_DIRECTORIES)
  set(probe_dir "${CMAKE_BINARY_DIR}/entry_probe")
  file(REMOVE_RECURSE "${probe_dir}")
  try_compile(
    links PROJECT vintrel_entry_probe SOURCE_DIR "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/entry_probe" BINARY_DIR "${probe_dir}"
    CMAKE_FLAGS ${cmake_flags} "-DVINTREL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
                "-DVINTREL_PROBE_SOURCES=${probe_SOURCES}" "-DVINTREL_PROBE_RUNTIME=${probe_RUNTIME}"
                "-DVINTREL_PROBE_INCLUDES=${includes}"
                "-DVINTREL_PROBE_OPTIONS=-fno-exceptions;-fno-rtti;${floating_point}"
    OUTPUT_VARIABLE output)
  set(problem "")
  if(NOT links)
    vintrel_link_failure_reason(reasons "${output}")
    if(reasons STREQUAL "")
      set(reasons "its build is kept in ${probe_dir}")
    endif()
    set(problem "it does not link with this build's flags (${reasons})")
    message(CHECK_FAIL "no")
  else()
    message(CHECK_PASS "yes")
    file(REMOVE_RECURSE "${probe_dir}")
  endif()
  set(VINTREL_FREESTANDING_PROBE_KEY "${key}" CACHE INTERNAL "The flags the freestanding entry was proved with")
  set(VINTREL_FREESTANDING_PROBE_PROBLEM "${problem}" CACHE INTERNAL "Why the freestanding entry cannot be built")
  set(${result} "${problem}" PARENT_SCOPE)
endfunction()
