include(GoogleTest)

# lh_add_test(<target> LABEL <label> SOURCES ... LIBS ...)
# One test executable per module. Tests run offscreen; the test main()
# (testsupport/test_main.cpp) gives each run scratch settings and data folders
# so nothing touches the user's. Only one ENVIRONMENT entry is passed: a list
# would be split into property names by the discovery step.
function(lh_add_test target)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} lh_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT QT_QPA_PLATFORM=offscreen
      LABELS ${T_LABEL}
      TIMEOUT 300)
endfunction()
