# What `cmake --install` puts in place, under the GNU directory layout:
#   bin/vintrel                     the program
#   bin/vintrel-batch               many evaluations in one process, records on standard input
#   share/man/man1/vintrel.1        their manual pages (vintrel has no --help)
#   share/man/man1/vintrel-batch.1
#   share/doc/vintrel/              README.md, LICENSE, CHANGELOG.md
#   share/doc/vintrel/docs/         the pages the README links to, with their charts
include(GNUInstallDirs)

# The manual page carries the version and the error line's address, each from its one
# place: project(VERSION) and VINTREL_DOCS_URL.
configure_file("${PROJECT_SOURCE_DIR}/docs/vintrel.1.in" "${PROJECT_BINARY_DIR}/docs/vintrel.1" @ONLY)

configure_file("${PROJECT_SOURCE_DIR}/docs/vintrel-batch.1.in" "${PROJECT_BINARY_DIR}/docs/vintrel-batch.1" @ONLY)

install(TARGETS vintrel vintrel-batch RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT runtime)
install(FILES "${PROJECT_BINARY_DIR}/docs/vintrel.1" "${PROJECT_BINARY_DIR}/docs/vintrel-batch.1"
        DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT runtime)
install(FILES "${PROJECT_SOURCE_DIR}/README.md" "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/CHANGELOG.md"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}" COMPONENT runtime)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/docs/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/docs" COMPONENT runtime
        FILES_MATCHING PATTERN "*.md" PATTERN "*.svg")

# libvintrel, in two components:
#   library       lib/libvintrel.so.1 and lib/libvintrel.so.1.<minor>.<patch>
#                 (Windows: bin/vintrel.dll)
#   development   include/vintrel/vintrel.h, lib/libvintrel.a, the lib/libvintrel.so link
#                 (Windows: lib/libvintrel.dll.a), lib/cmake/vintrel/ for
#                 find_package(vintrel 1 CONFIG), lib/pkgconfig/vintrel.pc and the
#                 manual page share/man/man3/vintrel.3
# ("lib" stands for CMAKE_INSTALL_LIBDIR.)
if(VINTREL_BUILD_LIBRARY)
  set(VINTREL_CMAKE_PACKAGE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/vintrel")
  install(
    TARGETS vintrel_shared vintrel_static
    EXPORT vintrel-targets
    RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT library
    LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT library NAMELINK_COMPONENT development
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
  install(FILES "${VINTREL_PUBLIC_INCLUDE_DIR}/vintrel/vintrel.h" DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/vintrel"
          COMPONENT development)

  # The CMake package: vintrel::vintrel (shared) and vintrel::vintrel_static; any 1.x
  # satisfies find_package(vintrel 1).
  include(CMakePackageConfigHelpers)
  install(EXPORT vintrel-targets NAMESPACE vintrel:: DESTINATION "${VINTREL_CMAKE_PACKAGE_DIR}"
          COMPONENT development)
  file(WRITE "${PROJECT_BINARY_DIR}/package/vintrel-config.cmake"
       "include(\"\${CMAKE_CURRENT_LIST_DIR}/vintrel-targets.cmake\")\n")
  write_basic_package_version_file("${PROJECT_BINARY_DIR}/package/vintrel-config-version.cmake"
                                   COMPATIBILITY SameMajorVersion)
  install(FILES "${PROJECT_BINARY_DIR}/package/vintrel-config.cmake"
                "${PROJECT_BINARY_DIR}/package/vintrel-config-version.cmake"
          DESTINATION "${VINTREL_CMAKE_PACKAGE_DIR}" COMPONENT development)

  # pkg-config: the prefix is found from where vintrel.pc lies, so that the installed tree
  # may be moved, as long as the library and include folders are given relative to it.
  if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
    set(VINTREL_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
    set(VINTREL_PC_LIBDIR "${CMAKE_INSTALL_FULL_LIBDIR}")
    set(VINTREL_PC_INCLUDEDIR "${CMAKE_INSTALL_FULL_INCLUDEDIR}")
  else()
    file(RELATIVE_PATH VINTREL_PC_UP "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
    string(REGEX REPLACE "/$" "" VINTREL_PC_UP "${VINTREL_PC_UP}")
    set(VINTREL_PC_PREFIX "\${pcfiledir}/${VINTREL_PC_UP}")
    set(VINTREL_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
    set(VINTREL_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
  endif()
  # vintrel.pc links the shared library; vintrel-static.pc names the archive itself, since
  # neither -lvintrel nor pkg-config --static can make the linker prefer libvintrel.a.
  foreach(pc IN ITEMS vintrel vintrel-static)
    configure_file("${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in" "${PROJECT_BINARY_DIR}/package/${pc}.pc" @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/package/${pc}.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig"
            COMPONENT development)
  endforeach()

  configure_file("${PROJECT_SOURCE_DIR}/docs/vintrel.3.in" "${PROJECT_BINARY_DIR}/docs/vintrel.3" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/docs/vintrel.3" DESTINATION "${CMAKE_INSTALL_MANDIR}/man3"
          COMPONENT development)
endif()
