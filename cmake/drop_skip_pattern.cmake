# cmake -D FILE=... -P drop_skip_pattern.cmake: takes gtest_discover_tests' own skip pattern ("[  SKIPPED ]"
# anywhere in a test's output) out of the test list it wrote to FILE. CTest adds such patterns up
# instead of replacing one with another, and a test here is counted as skipped by its exit status
# alone (see harnwick.cmake), never by what it printed.
file(READ "${FILE}" text)
string(REPLACE "SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]" "" text "${text}")
if(text MATCHES "SKIP_REGULAR_EXPRESSION")
  message(FATAL_ERROR "${FILE} still sets a SKIP_REGULAR_EXPRESSION: the GoogleTest module writes it in another form now")
endif()
file(WRITE "${FILE}" "${text}")
