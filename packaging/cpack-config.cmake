# Read by cpack before it makes each package. Archive time stamps come from
# SOURCE_DATE_EPOCH; when it is unset, the date of the last commit gives two builds of the
# same commit the same packages.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C "${CPACK_VINTREL_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE commit_time
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE git_status
    ERROR_QUIET)
  if(git_status EQUAL 0 AND commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
  else()
    message(WARNING "SOURCE_DATE_EPOCH is unset and ${CPACK_VINTREL_SOURCE_DIR} is no git checkout: "
                    "the packages carry today's time stamps")
  endif()
endif()
