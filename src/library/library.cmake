# libvintrel: the evaluation in process, behind the C API of include/vintrel/vintrel.h.
#
#   vintrel_shared  libvintrel.so.1 (vintrel.dll and libvintrel.dll.a on Windows); only
#                   the vintrel_ functions of the header are exported
#   vintrel_static  libvintrel.a
#
# Both are built from the core's own sources, compiled once more as position-independent
# code, so that the executable keeps its non-PIC core and the libraries carry no output
# code: the line goes to the caller's buffer. Included from src/CMakeLists.txt.

include(GNUInstallDirs)

# The one public header, with the version of project(VERSION).
set(VINTREL_PUBLIC_INCLUDE_DIR "${PROJECT_BINARY_DIR}/include")
set(VINTREL_PUBLIC_INCLUDE_DIR "${VINTREL_PUBLIC_INCLUDE_DIR}" PARENT_SCOPE)  # for the install rules
configure_file("${PROJECT_SOURCE_DIR}/include/vintrel/vintrel.h.in" "${VINTREL_PUBLIC_INCLUDE_DIR}/vintrel/vintrel.h"
               @ONLY)

add_library(vintrel_library_objects OBJECT ${VINTREL_VECTOR_SOURCES})
target_link_libraries(vintrel_library_objects PRIVATE vintrel_core_build vintrel::warnings vintrel::no_exceptions
                                                       vintrel::hardening)
set_target_properties(vintrel_library_objects PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                                         VISIBILITY_INLINES_HIDDEN ON)

# The floating-point guard around each call: one header per family of targets, in
# library/floating_point/<family>/, found by library.cpp through the include path.
set(VINTREL_FLOATING_POINT_GUARD_CHOICE "${VINTREL_FLOATING_POINT_GUARD}")
if(VINTREL_FLOATING_POINT_GUARD_CHOICE STREQUAL "auto")
  string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" vintrel_processor)
  if(CMAKE_SYSTEM_NAME MATCHES "^(WASI|Emscripten)$" OR vintrel_processor MATCHES "^wasm")
    set(VINTREL_FLOATING_POINT_GUARD_CHOICE fixed)
  elseif(vintrel_processor MATCHES "^(x86_64|amd64|x64|i[3-6]86|x86)$")
    # A 32-bit build on a 64-bit machine (-m32) still names the machine's processor.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(VINTREL_FLOATING_POINT_GUARD_CHOICE x86_64)
    else()
      set(VINTREL_FLOATING_POINT_GUARD_CHOICE x86_32)
    endif()
  elseif(vintrel_processor MATCHES "^(aarch64|arm64)$" AND NOT MSVC)
    set(VINTREL_FLOATING_POINT_GUARD_CHOICE aarch64)
  elseif(vintrel_processor MATCHES "^(s390x|riscv64)$")
    set(VINTREL_FLOATING_POINT_GUARD_CHOICE ${vintrel_processor})
  else()
    set(VINTREL_FLOATING_POINT_GUARD_CHOICE cfenv)
  endif()
endif()
message(STATUS "libvintrel floating-point guard: ${VINTREL_FLOATING_POINT_GUARD_CHOICE} "
               "(VINTREL_FLOATING_POINT_GUARD=${VINTREL_FLOATING_POINT_GUARD})")
set(VINTREL_FLOATING_POINT_GUARD_CHOICE "${VINTREL_FLOATING_POINT_GUARD_CHOICE}" CACHE INTERNAL
    "The guard VINTREL_FLOATING_POINT_GUARD resolved to")

# vintrel_add_library(<target> <type> [<guard family>]): the C API over the core, with the
# guard of the target unless another family is named. A shared library compiles the core's
# sources once more, with link-time optimisation, where VINTREL_LTO_CHOICE says so
# (src/CMakeLists.txt): the evaluation is then inlined into the one call that the guard
# surrounds (evaluate_arguments() in library.cpp stays out of line, so the floating-point
# work stays between the guard's two changes of state). A static library keeps the
# ordinary objects, which any caller's linker can use.
function(vintrel_add_library target type)
  set(family "${VINTREL_FLOATING_POINT_GUARD_CHOICE}")
  if(ARGC GREATER 2)
    set(family "${ARGV2}")
  endif()
  set(core $<TARGET_OBJECTS:vintrel_library_objects>)
  set(lto OFF)
  if(type STREQUAL "SHARED" AND VINTREL_LTO_CHOICE)
    # The objects' own sources, so that a caller in another folder (bench/) gets them too.
    get_target_property(core vintrel_library_objects SOURCES)
    set(lto ON)
  endif()
  add_library(${target} ${type} "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/library.cpp" ${core})
  if(lto)
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION ON)
  endif()
  target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/floating_point/${family}")
  target_include_directories(
    ${target} PUBLIC $<BUILD_INTERFACE:${VINTREL_PUBLIC_INCLUDE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(
    ${target} PRIVATE $<BUILD_INTERFACE:vintrel_core_build> $<BUILD_INTERFACE:vintrel::warnings>
                      $<BUILD_INTERFACE:vintrel::no_exceptions> $<BUILD_INTERFACE:vintrel::hardening>)
  # Everything is hidden but what VINTREL_API marks.
  set_target_properties(
    ${target} PROPERTIES OUTPUT_NAME vintrel ARCHIVE_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib"
                         LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib" POSITION_INDEPENDENT_CODE ON
                         CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

vintrel_add_library(vintrel_shared SHARED)
vintrel_add_library(vintrel_static STATIC)
add_library(vintrel::vintrel ALIAS vintrel_shared)
add_library(vintrel::vintrel_static ALIAS vintrel_static)

# The shared library: soname from the major version, file name from the full one.
set_target_properties(vintrel_shared PROPERTIES VERSION "${PROJECT_VERSION}" SOVERSION "${PROJECT_VERSION_MAJOR}"
                                                EXPORT_NAME vintrel)
set_target_properties(vintrel_static PROPERTIES EXPORT_NAME vintrel_static)
if(WIN32)
  # vintrel.dll beside libvintrel.dll.a (import) and libvintrel.a (static); the DLL needs
  # no DLL of the compiler's.
  target_compile_definitions(vintrel_shared PRIVATE VINTREL_BUILDING_DLL)
  set_target_properties(vintrel_shared PROPERTIES PREFIX "" RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}")
  if(MINGW)
    target_link_options(vintrel_shared PRIVATE -static-libgcc -static-libstdc++)
  endif()
elseif(NOT APPLE)
  # The version script keeps every other symbol local, also any of the C++ run-time
  # library; --as-needed drops the libraries that nothing uses. Full RELRO (-z relro -z
  # now) makes the relocated data read-only before any call: it costs one resolution of the
  # few libc symbols at load time, nothing per call.
  set(VINTREL_LIBRARY_MAP "${CMAKE_CURRENT_SOURCE_DIR}/library/libvintrel.map")
  target_link_options(vintrel_shared PRIVATE "LINKER:--version-script=${VINTREL_LIBRARY_MAP}" "LINKER:--as-needed"
                      "LINKER:-z,relro" "LINKER:-z,now")
  set_target_properties(vintrel_shared PROPERTIES LINK_DEPENDS "${VINTREL_LIBRARY_MAP}")
endif()
