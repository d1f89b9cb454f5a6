# Packages: a .tar.gz of the whole install tree made by CPack (a .zip for Windows), and on
# Debian the packages vintrel, libvintrelN and libvintrel-dev (and sqlite3-vintrel and
# postgresql-<major>-vintrel where the SQL extensions are built), one per install component,
# made by packaging/deb/build-debs.sh with dpkg-deb once CPack is done
# (packaging/cpack-post-build.cmake).
#
#   cmake --workflow --preset package     (packages land in build/package/)
#
# Every file is reproducible: time stamps come from SOURCE_DATE_EPOCH, which is the date
# of the last commit when unset (packaging/cpack-config.cmake).
set(CPACK_PACKAGE_VENDOR "The vintrel developers")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VINTREL_DOCS_URL}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/packaging/cpack-config.cmake")
set(CPACK_VINTREL_SOURCE_DIR "${PROJECT_SOURCE_DIR}")

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_SOURCE_DIR}/packaging/cpack-post-build.cmake")
  # The Debian packages need dpkg-deb, dpkg-gencontrol and dpkg-shlibdeps (dpkg-dev);
  # CPack's own DEB generator neither compresses manual pages nor writes the copyright
  # file and changelog each package needs, so a script makes them from the components.
  find_program(VINTREL_DPKG_GENCONTROL dpkg-gencontrol)
  if(VINTREL_DPKG_GENCONTROL)
    # The packages of the SQL extensions built here follow the others in the control file.
    file(READ "${PROJECT_SOURCE_DIR}/packaging/deb/control.in" vintrel_control)
    get_property(vintrel_sql_components GLOBAL PROPERTY VINTREL_SQL_COMPONENTS)
    foreach(component IN LISTS vintrel_sql_components)
      file(READ "${PROJECT_SOURCE_DIR}/packaging/deb/control-${component}.in" vintrel_stanza)
      string(APPEND vintrel_control "\n${vintrel_stanza}")
    endforeach()
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/deb/control" CONTENT "${vintrel_control}" @ONLY)
    set(CPACK_VINTREL_BINARY_DIR "${PROJECT_BINARY_DIR}")
  else()
    message(STATUS "dpkg-gencontrol not found (package dpkg-dev): no Debian packages")
  endif()
endif()

include(CPack)
