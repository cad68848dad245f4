# The consumer's own test: the code under test would run the converter; here
# the test runs the fixture target and checks the document it wrote.
add_test(NAME fixture_writes_the_document
         COMMAND ${CMAKE_COMMAND} -DBRINDLECAST=$<TARGET_FILE:brindlecast::brindlecast>
                 -DEXPECTED=${EXPECTED_PDF}
                 -DOUTPUT=${CMAKE_CURRENT_BINARY_DIR}/fixture.pdf -P ${CMAKE_CURRENT_LIST_DIR}/check_document.cmake)
