# Read by cpack for each package it makes: a .deb whose executable holds code
# of Debian's packages (the static glibc build's) names their sources in
# Built-Using, as Debian's policy asks. CPack writes no such field, so the
# field rides on the Source field, the last one before the Description.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(COMMAND ${CPACK_BRINDLECAST_NOTICES} built-using ${CPACK_BRINDLECAST_BUILD}
                  OUTPUT_VARIABLE built_using OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(built_using)
    set(CPACK_DEBIAN_PACKAGE_SOURCE "${CPACK_PACKAGE_NAME}\nBuilt-Using: ${built_using}")
  endif()
endif()
