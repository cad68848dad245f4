# The link of brindlecast writes what it pulled in to brindlecast.link in the
# build folder, from which scripts/notices learns whose code the executable
# holds: ELF linkers print their link map, and zig c++, which passes no such
# option to its COFF and Mach-O linkers, prints the linker's command line.
# Neither changes a byte of the executable. After the link, scripts/notices
# writes THIRD-PARTY-NOTICES, the notices of that code, which the packages
# install beside the licence. It is Python, and names the host's files by
# their Debian packages, and so is on for zig's builds and for optimised
# builds on Debian, the builds that the packages ship, where Python is
# installed: a build for its own use needs neither. The choice is made again
# at each configure unless BRINDLECAST_NOTICES is given.
if(NOT DEFINED BRINDLECAST_NOTICES)
  find_program(BRINDLECAST_DPKG_QUERY dpkg-query)
  find_program(BRINDLECAST_PYTHON3 python3)
  mark_as_advanced(BRINDLECAST_DPKG_QUERY BRINDLECAST_PYTHON3)
  if(BRINDLECAST_PYTHON3 AND (BRINDLECAST_ZIG_TARGET OR (CMAKE_BUILD_TYPE STREQUAL "Release" AND BRINDLECAST_DPKG_QUERY)))
    set(BRINDLECAST_NOTICES ON)
  else()
    set(BRINDLECAST_NOTICES OFF)
  endif()
endif()
if(NOT BRINDLECAST_NOTICES)
  return()
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  target_link_options(brindlecast PRIVATE LINKER:--print-map)
elseif(BRINDLECAST_ZIG_TARGET)
  target_link_options(brindlecast PRIVATE -v)
endif()
# The launcher is written into the link's command line as it is, so each
# path is quoted for a checkout whose path has spaces.
set_property(TARGET brindlecast PROPERTY RULE_LAUNCH_LINK
             "\"${PROJECT_SOURCE_DIR}/cmake/link-log\" \"${PROJECT_BINARY_DIR}/brindlecast.link\"")
set(notices_depends brindlecast ${PROJECT_SOURCE_DIR}/scripts/notices ${PROJECT_SOURCE_DIR}/cmake/third-party.txt)
add_custom_command(OUTPUT THIRD-PARTY-NOTICES
                   COMMAND ${PROJECT_SOURCE_DIR}/scripts/notices text ${PROJECT_BINARY_DIR} > THIRD-PARTY-NOTICES
                   DEPENDS ${notices_depends})
add_custom_target(brindlecast_notices ALL DEPENDS THIRD-PARTY-NOTICES)
