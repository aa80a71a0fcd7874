include(GoogleTest)

# lh_add_test(<target> LABEL <label> SOURCES ... LIBS ...)
# One test executable per module. Tests run offscreen, with a scratch
# settings folder and a scratch data folder so nothing touches the user's.
function(lh_add_test target)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} lh_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LH_TEST_MODE=1;LH_SOURCE_DIR=${CMAKE_SOURCE_DIR};LH_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
      LABELS ${T_LABEL}
      TIMEOUT 300)
endfunction()
