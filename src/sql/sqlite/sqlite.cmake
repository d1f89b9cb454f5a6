# The SQLite extension vintrel.so: vintrel() and vintrel_status() over libvintrel's C API,
# with the library's position-independent archive linked in, so that the extension needs
# no libvintrel.so where it is loaded. Only the loader's entry point is exported.
# Included from src/sql/sql.cmake when VINTREL_BUILD_SQLITE is on.
find_path(VINTREL_SQLITE_INCLUDE_DIR sqlite3ext.h DOC "Folder of SQLite's sqlite3ext.h")
if(NOT VINTREL_SQLITE_INCLUDE_DIR)
  message(STATUS "SQLite extension: not built, sqlite3ext.h not found (apt-get install libsqlite3-dev adds it)")
  return()
endif()

# The file name vintrel.so makes SQLite look for sqlite3_vintrel_init.
vintrel_sql_module(vintrel_sqlite sqlite "${VINTREL_SQLITE_INCLUDE_DIR}")

set(VINTREL_SQLITE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/sqlite3" CACHE STRING
    "Where cmake --install puts the SQLite extension vintrel.so (relative: under the prefix)")
install(TARGETS vintrel_sqlite LIBRARY DESTINATION "${VINTREL_SQLITE_INSTALL_DIR}" COMPONENT sqlite)
message(STATUS "SQLite extension: built, installed as ${VINTREL_SQLITE_INSTALL_DIR}/vintrel.so")
# For the packages (cmake/Packaging.cmake): a sqlite3-vintrel package.
set_property(GLOBAL APPEND PROPERTY VINTREL_SQL_COMPONENTS sqlite)
