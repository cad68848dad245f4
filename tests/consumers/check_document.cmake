# Runs BRINDLECAST as the converter and fails unless it wrote the document in
# EXPECTED to OUTPUT and exited 0. A test that takes the converter's path as
# its own tests do, after --converter, gives it there instead. Each test names
# its own OUTPUT, since ctest may run a project's tests at the same time.
if(NOT DEFINED BRINDLECAST)
  math(EXPR last "${CMAKE_ARGC} - 2")
  foreach(i RANGE ${last})
    if("${CMAKE_ARGV${i}}" STREQUAL "--converter")
      math(EXPR next "${i} + 1")
      set(BRINDLECAST "${CMAKE_ARGV${next}}")
    endif()
  endforeach()
endif()
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${BRINDLECAST} page.html ${OUTPUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "brindlecast exited ${status}")
endif()
file(SHA256 ${OUTPUT} written)
file(SHA256 ${EXPECTED} expected)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "${OUTPUT} is not the document")
endif()
message(STATUS "brindlecast wrote the document: ${written}")
