# Run by cpack after the .tar.gz: the Debian packages, next to it in the build tree.
execute_process(COMMAND bash "${CPACK_VINTREL_SOURCE_DIR}/packaging/deb/build-debs.sh" "${CPACK_VINTREL_BINARY_DIR}"
                COMMAND_ERROR_IS_FATAL ANY)
