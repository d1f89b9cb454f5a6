# One place for the hardening that costs nothing measurable, linked PRIVATE into the
# targets that use the C library's start: libvintrel (and through its archive the SQL
# modules and the Python module) and vintrel-batch. Functions with a buffer on the stack
# (the digits of a sum, a record's pieces) are guarded by the stack protector, a load and
# a compare when such a function returns, and the stack is not executable. The executable
# without the C library sets its own (cmake/Freestanding.cmake: its guard has no thread
# block to live in). Left out on Windows, where MinGW's protector would need its libssp
# DLL; the WebAssembly module has no return addresses in its memory to overwrite.
add_library(vintrel_hardening INTERFACE)
add_library(vintrel::hardening ALIAS vintrel_hardening)

if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
  target_compile_options(vintrel_hardening INTERFACE -fstack-protector-strong)
  if(NOT APPLE)
    target_link_options(vintrel_hardening INTERFACE LINKER:-z,noexecstack)
  endif()
endif()
