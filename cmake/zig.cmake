# Cross-compiles with the pinned "zig c++" (scripts/install-zig puts it on
# PATH) for the target triple in BRINDLECAST_ZIG_TARGET, such as
# x86_64-linux-musl, x86_64-windows-gnu or aarch64-macos.11.0 (with the least
# OS version that the binary asks for). Presets differ only in that triple.
set(zig_version 0.11.0)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BRINDLECAST_ZIG_TARGET)

find_program(ZIG zig)
if(ZIG)
  execute_process(COMMAND ${ZIG} version OUTPUT_VARIABLE found_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
endif()
if(NOT found_version STREQUAL zig_version)
  message(FATAL_ERROR "This build needs zig ${zig_version} on PATH (found '${ZIG}' "
                      "${found_version}); scripts/install-zig installs it.")
endif()

string(REGEX MATCH "^([a-z0-9_]+)-([a-z]+)" _ "${BRINDLECAST_ZIG_TARGET}")
set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_MATCH_1})
if(CMAKE_MATCH_2 STREQUAL "macos")
  set(CMAKE_SYSTEM_NAME Darwin)
  # macOS calls the architecture arm64, as uname -m says there, and so do
  # its archives' names.
  string(REPLACE aarch64 arm64 CMAKE_SYSTEM_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
elseif(CMAKE_MATCH_2 STREQUAL "windows")
  set(CMAKE_SYSTEM_NAME Windows)
  # Windows calls the architecture arm64, and so do its archives' names.
  string(REPLACE aarch64 arm64 CMAKE_SYSTEM_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
else()
  set(CMAKE_SYSTEM_NAME Linux)
endif()

# zig builds the target's C and C++ libraries for each optimisation and
# stripping that a link asks for, and keeps them in its cache. CMake is
# given the target as a compiler target, which it passes on every line, so
# that it identifies the compiler from an object file without linking one;
# its other checks link their programs in the Release configuration, as the
# builds do. Otherwise zig would build every library a second time,
# unoptimised, for those checks alone.
set(CMAKE_CXX_COMPILER ${ZIG} c++)
set(CMAKE_C_COMPILER ${ZIG} cc)
set(CMAKE_CXX_COMPILER_TARGET ${BRINDLECAST_ZIG_TARGET})
set(CMAKE_C_COMPILER_TARGET ${BRINDLECAST_ZIG_TARGET})
set(CMAKE_TRY_COMPILE_CONFIGURATION Release)
# Release executables are linked stripped, as the host's strip cannot read
# another target's binaries.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT -s)
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/zig-rules.cmake)
# Nothing installs the macOS builds here, so no install name is rewritten.
set(CMAKE_INSTALL_NAME_TOOL true)

# GoogleTest installed on this machine is built for it, not for the target.
set(BRINDLECAST_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "")
