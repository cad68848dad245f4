# Rules for "zig c++" that CMake's own platform files would otherwise set
# after the toolchain file. CMake reads this file after them.

# Static libraries are archived by zig's own archiver, which writes the
# format the target's linker reads.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "${ZIG} ar qc <TARGET> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "${ZIG} ar q <TARGET> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_FINISH "${ZIG} ranlib <TARGET>")
  # zig's Mach-O linker rejects the -Wl,-v with which CMake probes a
  # compiler for macOS.
  set(CMAKE_${lang}_VERBOSE_FLAG "-v")
endforeach()

# The pinned zig lets lld-link write the time of the link into a Windows
# executable, and refuses the options that would stop it, so each link is
# run by a script that clears it afterwards. The script runs the link
# itself, in one command, as CMake runs a Windows link's commands (the last
# of the rule's list) without a shell, and a launcher of the link (the link
# log that the notices read) must see the link's own output. CMake reads
# this file more than once.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows" AND NOT CMAKE_CXX_LINK_EXECUTABLE MATCHES "clear-link-time")
  list(POP_BACK CMAKE_CXX_LINK_EXECUTABLE link)
  list(APPEND CMAKE_CXX_LINK_EXECUTABLE "\"${CMAKE_CURRENT_LIST_DIR}/../scripts/clear-link-time\" <TARGET> ${link}")
endif()
