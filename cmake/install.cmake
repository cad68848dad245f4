# Installation, the CMake package that find_package(brindlecast) reads, and
# the DEB and TGZ packages.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package_docdir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${PROJECT_NAME})
set(cmake_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/${PROJECT_NAME})

# Debian wants the manual page and the changelog compressed with gzip's best
# level and no time stamp; the same files serve every other package.
configure_file(man/brindlecast.1.in brindlecast.1 @ONLY)
configure_file(cmake/changelog.in changelog @ONLY)
foreach(doc brindlecast.1 changelog)
  add_custom_command(OUTPUT ${doc}.gz
                     COMMAND gzip -9n -c ${doc} > ${doc}.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/${doc}
                     WORKING_DIRECTORY ${PROJECT_BINARY_DIR} VERBATIM)
endforeach()
add_custom_target(brindlecast_docs ALL DEPENDS brindlecast.1.gz changelog.gz)

# The copyright file is Debian's machine-readable form with the licence text
# from LICENSE, each line indented and each blank line written as " .".
file(READ LICENSE license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
if(BRINDLECAST_NOTICES)
  # The stanzas for the code of others that the link pulled in follow the
  # project's own.
  configure_file(cmake/copyright.in copyright.own @ONLY)
  add_custom_command(OUTPUT copyright
                     COMMAND cat copyright.own > copyright
                     COMMAND ${PROJECT_SOURCE_DIR}/scripts/notices debian-copyright ${PROJECT_BINARY_DIR} >> copyright
                     DEPENDS ${notices_depends} ${PROJECT_BINARY_DIR}/copyright.own)
  add_custom_target(brindlecast_copyright ALL DEPENDS copyright)
else()
  configure_file(cmake/copyright.in copyright @ONLY)
endif()

install(TARGETS brindlecast EXPORT brindlecastTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/brindlecast.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/copyright README.md DESTINATION ${package_docdir})
if(BRINDLECAST_NOTICES)
  install(FILES ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES DESTINATION ${package_docdir})
endif()
# Files that only a Debian package wants are a component of their own, which
# a plain install leaves out and the .deb takes in.
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${package_docdir}
        COMPONENT debian EXCLUDE_FROM_ALL)

install(EXPORT brindlecastTargets NAMESPACE brindlecast:: DESTINATION ${cmake_package_dir})
configure_package_config_file(cmake/brindlecastConfig.cmake.in brindlecastConfig.cmake
                              INSTALL_DESTINATION ${cmake_package_dir})
# A consumer runs the executable whatever its own pointer size.
write_basic_package_version_file(brindlecastConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/brindlecastConfig.cmake
              ${PROJECT_BINARY_DIR}/brindlecastConfigVersion.cmake
        DESTINATION ${cmake_package_dir})

set(CPACK_PACKAGE_VENDOR "The brindlecast developers")
set(CPACK_PACKAGE_CONTACT "The brindlecast developers <maintainers@brindlecast.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fixed one-page PDF in place of an HTML-to-PDF converter")
set(CPACK_PACKAGE_DESCRIPTION
    "Test suites run it in place of the HTML-to-PDF converter of the same command
name: it ignores its input and writes one fixed, valid one-page PDF, exactly
and instantly, reporting every failure as one line on standard error.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
# The host's strip reads only the host's binaries; cross builds are linked
# stripped instead.
if(NOT CMAKE_CROSSCOMPILING)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_LICENSE MIT)
# Linked dynamically, as Debian builds its packages, the .deb depends on the
# libraries that its executable needs, as dpkg-shlibdeps finds them.
if(NOT BRINDLECAST_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
