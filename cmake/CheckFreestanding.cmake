# Checks an executable without the C library for what only the C library's start would
# set up, and which would therefore silently never happen:
#   .init_array .preinit_array .ctors   constructors (a global with a dynamic initialiser)
#   .tdata .tbss and a TLS header        thread-local data (never allocated)
#   an INTERP or DYNAMIC header          a loader or dynamic linking
#   a GNU_RELRO header                   pages that a loader would make read-only
#   .eh_frame                            unwind tables that nothing reads
#   .sdata .srodata                      small data: riscv64's default linker script puts the
#                                        small constants there, in writable memory
#
#   cmake -DREADELF=<readelf> -DEXECUTABLE=<file> [-DDELETE_ON_FAILURE=ON] -P CheckFreestanding.cmake
#
# On failure it names what it found and, with DELETE_ON_FAILURE, deletes the executable,
# so that the next build links it again and checks it again.
if(NOT READELF OR NOT EXECUTABLE)
  message(FATAL_ERROR "usage: cmake -DREADELF=<readelf> -DEXECUTABLE=<file> -P CheckFreestanding.cmake")
endif()
execute_process(COMMAND "${READELF}" -W -S -l "${EXECUTABLE}" RESULT_VARIABLE failed OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(failed)
  message(FATAL_ERROR "${READELF} could not read ${EXECUTABLE}: ${errors}")
endif()
set(found "")
foreach(section IN ITEMS .init_array .preinit_array .ctors .tdata .tbss .eh_frame .sdata .srodata)
  string(REPLACE "." "\\." pattern "${section}")
  if(listing MATCHES "\\] ${pattern} ")
    list(APPEND found "section ${section}")
  endif()
endforeach()
foreach(header IN ITEMS TLS INTERP DYNAMIC GNU_RELRO)
  if(listing MATCHES "\n  ${header} ")
    list(APPEND found "program header ${header}")
  endif()
endforeach()
if(found)
  list(JOIN found ", " found)
  if(DELETE_ON_FAILURE)
    file(REMOVE "${EXECUTABLE}")
  endif()
  message(FATAL_ERROR "${EXECUTABLE} starts without the C library but holds ${found}: constructors, thread-local "
                      "data, a loader's work that nothing would do, or constants in writable memory. Initialise "
                      "such data in the code instead, and keep constants out of small-data sections.")
endif()
