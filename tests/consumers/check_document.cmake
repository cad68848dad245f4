# Runs BRINDLECAST as the converter and fails unless it wrote the document in
# EXPECTED and exited 0.
execute_process(COMMAND ${BRINDLECAST} page.html ${CMAKE_CURRENT_BINARY_DIR}/out.pdf
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "brindlecast exited ${status}")
endif()
file(SHA256 ${CMAKE_CURRENT_BINARY_DIR}/out.pdf written)
file(SHA256 ${EXPECTED} expected)
if(NOT written STREQUAL expected)
  message(FATAL_ERROR "out.pdf is not the document")
endif()
message(STATUS "brindlecast wrote the document: ${written}")
