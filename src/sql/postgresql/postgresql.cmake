# The PostgreSQL extension vintrel: the module vintrel.so over libvintrel's C API (the
# library's position-independent archive linked in), its control file and SQL scripts.
# Included from src/sql/sql.cmake when VINTREL_BUILD_POSTGRESQL is on.
#
# The module is compiled here rather than by PGXS's make, with the server's headers from
# pg_config --includedir-server: it links the archive this build has just made, with the
# project's warnings, in one build. The flags PGXS would add that matter for a module are
# position-independent code and hidden symbols, which it gets here too. PGXS runs the
# regression suite (Makefile: make installcheck).
find_program(VINTREL_PG_CONFIG pg_config DOC "PostgreSQL's pg_config, which names the server's folders")
if(VINTREL_PG_CONFIG)
  foreach(item IN ITEMS includedir-server pkglibdir sharedir version)
    execute_process(COMMAND "${VINTREL_PG_CONFIG}" "--${item}" OUTPUT_VARIABLE vintrel_pg_${item}
                    OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE vintrel_pg_result)
    if(NOT vintrel_pg_result EQUAL 0)
      set(vintrel_pg_includedir-server "")
    endif()
  endforeach()
endif()
if(NOT VINTREL_PG_CONFIG OR NOT EXISTS "${vintrel_pg_includedir-server}/postgres.h")
  message(STATUS "PostgreSQL extension: not built, no pg_config with the server's headers "
                 "(apt-get install postgresql-server-dev-all adds them)")
  return()
endif()
string(REGEX MATCH "[0-9]+" VINTREL_POSTGRESQL_MAJOR "${vintrel_pg_version}")
set(VINTREL_POSTGRESQL_MAJOR "${VINTREL_POSTGRESQL_MAJOR}" CACHE INTERNAL "Major version of the PostgreSQL built for")

# The extension's version is the project's major.minor: the control file must name it and
# its SQL script must exist, or CREATE EXTENSION would install another version.
set(vintrel_pg_extension_version "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}")
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/vintrel.control" vintrel_pg_default REGEX "^default_version")
if(NOT vintrel_pg_default STREQUAL "default_version = '${vintrel_pg_extension_version}'"
   OR NOT EXISTS "${CMAKE_CURRENT_LIST_DIR}/vintrel--${vintrel_pg_extension_version}.sql")
  message(FATAL_ERROR "src/sql/postgresql: vintrel.control must say default_version = "
                      "'${vintrel_pg_extension_version}' and vintrel--${vintrel_pg_extension_version}.sql must exist "
                      "(with vintrel--<old>--${vintrel_pg_extension_version}.sql for ALTER EXTENSION ... UPDATE)")
endif()

vintrel_sql_module(vintrel_postgresql postgresql "${vintrel_pg_includedir-server}")
# The server's headers are written in C99 with POSIX and GNU additions (sigjmp_buf), as
# PGXS compiles them: -std=gnu99.
set_target_properties(vintrel_postgresql PROPERTIES C_EXTENSIONS ON)

# Where the server looks: pg_config's folders, made relative to the prefix /usr where they
# lie under it (Debian: lib/postgresql/<major>/lib and share/postgresql/<major>), so that
# `cmake --install --prefix /usr` and the packages put the files where the server finds
# them, and an install under another prefix stays inside it.
foreach(kind IN ITEMS pkglibdir sharedir)
  string(REGEX REPLACE "^/usr/" "" vintrel_pg_${kind}_relative "${vintrel_pg_${kind}}")
endforeach()
set(VINTREL_POSTGRESQL_LIBDIR "${vintrel_pg_pkglibdir_relative}" CACHE STRING
    "Where cmake --install puts the PostgreSQL module vintrel.so (relative: under the prefix)")
set(VINTREL_POSTGRESQL_SHAREDIR "${vintrel_pg_sharedir_relative}" CACHE STRING
    "The PostgreSQL share folder whose extension/ gets the control file and SQL scripts (relative: under the prefix)")
file(GLOB vintrel_pg_scripts "${CMAKE_CURRENT_LIST_DIR}/vintrel--*.sql")
install(TARGETS vintrel_postgresql LIBRARY DESTINATION "${VINTREL_POSTGRESQL_LIBDIR}" COMPONENT postgresql)
install(FILES "${CMAKE_CURRENT_LIST_DIR}/vintrel.control" ${vintrel_pg_scripts}
        DESTINATION "${VINTREL_POSTGRESQL_SHAREDIR}/extension" COMPONENT postgresql)
message(STATUS "PostgreSQL ${VINTREL_POSTGRESQL_MAJOR} extension: built, installed in ${VINTREL_POSTGRESQL_LIBDIR} "
               "and ${VINTREL_POSTGRESQL_SHAREDIR}/extension (the server's own folders with --prefix /usr)")
# For the packages (cmake/Packaging.cmake): a postgresql-<major>-vintrel package.
set_property(GLOBAL APPEND PROPERTY VINTREL_SQL_COMPONENTS postgresql)
