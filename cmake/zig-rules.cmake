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
# followed by a step that clears it.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  list(APPEND CMAKE_CXX_LINK_EXECUTABLE "${CMAKE_CURRENT_LIST_DIR}/../scripts/clear-link-time <TARGET>")
endif()
