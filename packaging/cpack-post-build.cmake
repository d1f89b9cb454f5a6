# Run by cpack once it has made the .tar.gz, before copying it into the build tree.
#
# The archive is written again with its entries in sorted order (CPack adds them in the
# order the file system lists them, which differs between machines), owned by root:root,
# time stamps from SOURCE_DATE_EPOCH and no name or time in the gzip header. Then the
# Debian packages are made next to it.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.tar\\.gz$")
    execute_process(COMMAND bash "${CPACK_VINTREL_SOURCE_DIR}/packaging/repack-tarball.sh" "${package}"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()

if(CPACK_VINTREL_BINARY_DIR)
  execute_process(COMMAND bash "${CPACK_VINTREL_SOURCE_DIR}/packaging/deb/build-debs.sh" "${CPACK_VINTREL_BINARY_DIR}"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
