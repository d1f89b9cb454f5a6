# The SQL faces of libvintrel, one folder per database: a SQLite loadable extension
# (sqlite/) and a PostgreSQL extension (postgresql/). Each is a module loaded by the
# database, calling vintrel_evaluate from libvintrel's archive linked into it, so that
# nothing but the C library is needed where it is loaded. Each is built when its option
# is on and the database's development files are found; the configure says which.
# Included from src/CMakeLists.txt after library/library.cmake.
enable_language(C)

# vintrel_sql_module(<target> <database> <database's include folder>): the module
# build/sql/<database>/vintrel.so from <database>/vintrel_<database>.c, with libvintrel's
# archive linked in. It exports only what its database looks up (the version script
# <database>/vintrel_<database>.map), keeps the library's symbols to itself so that
# another libvintrel in the same process never takes their place, and loads with
# read-only relocations.
function(vintrel_sql_module target database include_dir)
  set(map "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${database}/vintrel_${database}.map")
  add_library(${target} MODULE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${database}/vintrel_${database}.c")
  target_include_directories(${target} SYSTEM PRIVATE "${include_dir}")
  target_link_libraries(${target} PRIVATE vintrel_static vintrel::warnings vintrel::hardening)
  set_target_properties(
    ${target} PROPERTIES OUTPUT_NAME vintrel PREFIX "" LIBRARY_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/sql/${database}"
                         C_STANDARD 99 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF LINK_DEPENDS "${map}")
  # The server's error reports name the source file (__FILE__): its path inside the
  # checkout, not where the checkout lies, so that two builds give the same bytes.
  target_compile_options(${target} PRIVATE $<$<C_COMPILER_ID:GNU,Clang>:-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=>)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}" "LINKER:--exclude-libs,ALL"
                      "LINKER:--as-needed" "LINKER:-z,relro" "LINKER:-z,now")
endfunction()

if(VINTREL_BUILD_SQLITE)
  include("${CMAKE_CURRENT_LIST_DIR}/sqlite/sqlite.cmake")
endif()
if(VINTREL_BUILD_POSTGRESQL)
  include("${CMAKE_CURRENT_LIST_DIR}/postgresql/postgresql.cmake")
endif()
