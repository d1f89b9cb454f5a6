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

# The core's sources without the splitting of a whole command line, which a caller with a
# vector never needs and which alone would bring the C++ run-time library in.
set(VINTREL_LIBRARY_SOURCES ${VINTREL_CORE_SOURCES})
list(FILTER VINTREL_LIBRARY_SOURCES EXCLUDE REGEX "/app/command_line\\.cpp$")

add_library(vintrel_library_objects OBJECT ${VINTREL_LIBRARY_SOURCES})
target_link_libraries(vintrel_library_objects PRIVATE vintrel_core_build vintrel::warnings vintrel::no_exceptions)

# vintrel_add_library(<target> <type>): the C API over the core's objects.
function(vintrel_add_library target type)
  add_library(${target} ${type} library/library.cpp $<TARGET_OBJECTS:vintrel_library_objects>)
  target_include_directories(
    ${target} PUBLIC $<BUILD_INTERFACE:${VINTREL_PUBLIC_INCLUDE_DIR}> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_link_libraries(
    ${target} PRIVATE $<BUILD_INTERFACE:vintrel_core_build> $<BUILD_INTERFACE:vintrel::warnings>
                      $<BUILD_INTERFACE:vintrel::no_exceptions>)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME vintrel ARCHIVE_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib"
                                             LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/lib")
endfunction()

vintrel_add_library(vintrel_shared SHARED)
vintrel_add_library(vintrel_static STATIC)
add_library(vintrel::vintrel ALIAS vintrel_shared)
add_library(vintrel::vintrel_static ALIAS vintrel_static)

# Everything is hidden but what VINTREL_API marks.
foreach(target IN ITEMS vintrel_library_objects vintrel_shared vintrel_static)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON CXX_VISIBILITY_PRESET hidden
                                              VISIBILITY_INLINES_HIDDEN ON)
endforeach()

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
