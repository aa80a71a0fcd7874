include(GoogleTest)

# lh_add_test(<target> LABEL <label> [CORE [DATABASE]] SOURCES ... LIBS ...)
# One test executable per module. By default it runs under an offscreen
# QApplication and links all of testsupport (lh_testsupport: Qt Widgets,
# Qt Test, the scratch database, the window-manager stand-in). A program
# that tests no window links less:
#   CORE      runs under a QCoreApplication and links no Qt Gui or Widgets;
#             the test <target>.LinksNoGuiOrWidgets checks that with ldd.
#   DATABASE  (with CORE) the scratch database (testsupport/scratchdb.h)
#             and, with it, the schema library.
# The test main() (testsupport) gives each run scratch settings and data
# folders so nothing touches the user's. Only one ENVIRONMENT entry is
# passed: a list would be split into property names by the discovery step.
function(lh_add_test target)
  cmake_parse_arguments(T "CORE;DATABASE" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  if(T_CORE)
    set(parts lh_testsupport_core lh_testsupport_main)
    if(T_DATABASE)
      list(APPEND parts lh_testsupport_db)
    endif()
  else()
    set(parts lh_testsupport)
  endif()
  target_link_libraries(${target} PRIVATE ${T_LIBS} ${parts} GTest::gtest GTest::gmock)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT QT_QPA_PLATFORM=offscreen
      LABELS ${T_LABEL}
      TIMEOUT 300)
  if(T_CORE)
    lh_add_no_gui_test(${target}.LinksNoGuiOrWidgets ${target} ${T_LABEL})
  endif()
endfunction()

# lh_add_no_gui_test(<test name> <program target> <label>): a test that fails
# when the program loads Qt Gui or Qt Widgets (ldd lists what it loads).
function(lh_add_no_gui_test name program label)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoGui.cmake)
  set_tests_properties(${name} PROPERTIES LABELS ${label})
endfunction()
