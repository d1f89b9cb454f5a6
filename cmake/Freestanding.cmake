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
