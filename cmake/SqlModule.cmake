# What the SQL faces of libvintrel share, one folder per database: a SQLite loadable
# extension (bindings/sqlite) and a PostgreSQL extension (bindings/postgresql). Each is a
# module loaded by the database, calling vintrel_evaluate from libvintrel's archive linked
# into it, so that nothing but the C library is needed where it is loaded. Each is built
# when its option is on and the database's development files are found; the configure
# says which. Included from the top-level CMakeLists.txt, after src/ has made the library
# and before the faces' folders are added, so that C is enabled where both see it.
enable_language(C)

# vintrel_sql_module(<target> <database> <database's include folder>): the module
# build/sql/<database>/vintrel.so from vintrel_<database>.c in the calling face's folder,
# with libvintrel's archive linked in. It exports only what its database looks up (the
# version script vintrel_<database>.map beside it), keeps the library's symbols to itself
# so that another libvintrel in the same process never takes their place, and loads with
# read-only relocations.
function(vintrel_sql_module target database include_dir)
  set(map "${CMAKE_CURRENT_SOURCE_DIR}/vintrel_${database}.map")
  add_library(${target} MODULE "${CMAKE_CURRENT_SOURCE_DIR}/vintrel_${database}.c")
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
