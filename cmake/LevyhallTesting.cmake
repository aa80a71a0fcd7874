include(GoogleTest)

# Test programs are built for a quick first build: their sources are compiled
# in batches (a unity build: most of a test source's time is the Qt, standard
# and GoogleTest headers, read once per batch instead of once per source),
# at -Og, with line tables only under RelWithDebInfo. What they test is built
# as the build type says. A helper a test source keeps to itself therefore
# needs a name no other source of its program uses; shared ones live in
# testsupport/. -DLH_UNITY_TESTS=OFF compiles each source alone (quicker
# when working on one test file). No precompiled headers: with Qt 6 and
# GCC 12 each loaded header file weighs 160-280 MB, and a cold build with
# them was slower here, not faster. A fresh clone with an empty compiler
# cache on 8 cores: scripts/test.sh 5 min 14 s (build 236 s, tests 74 s;
# 6 min 50 s before the batches, -Og and -g1).
option(LH_UNITY_TESTS "Compile each test program's sources in batches" ON)
# GCC takes a fixture in a batched source's anonymous namespace for one in a
# header (-Wsubobject-linkage); in a test source it is where it belongs.
# Other compilers do not know the option, so only GCC is given it.
set(LH_TEST_COMPILE_OPTIONS
  $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>
  $<$<CONFIG:RelWithDebInfo>:-g1>
  $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)

# The limit of one test, seconds (the sanitizer build raises it: its programs
# run a few times slower).
set(LH_TEST_TIMEOUT 300 CACHE STRING "Seconds one test may take")

# lh_add_test(<target> LABEL <label> [CORE] [DATABASE] SOURCES ... LIBS ...)
# One test executable per module, linking what it tests and the test
# support it uses. By default it runs under an offscreen QApplication and
# links the windowed test support (lh_testsupport_gui: Qt Widgets, Qt Test,
# the window-manager stand-in, the scripted prompter, scratch folders).
#   CORE      runs under a QCoreApplication and links no Qt Gui or Widgets;
#             the test <target>.LinksNoGuiOrWidgets checks that with ldd.
#   DATABASE  the scratch database and the office fixture
#             (testsupport/scratchdb.h, officefixture.h) and, with them,
#             the schema library.
# The test main() (testsupport) gives each run scratch settings and data
# folders so nothing touches the user's. Only one ENVIRONMENT entry is
# passed: a list would be split into property names by the discovery step.
function(lh_add_test target)
  cmake_parse_arguments(T "CORE;DATABASE" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES})
  # A test program answers a fault of the statement checks with a failed
  # test (testsupport/statereads.h), never with a checked build's stop.
  set_target_properties(${target} PROPERTIES LH_TEST_PROGRAM TRUE)
  target_compile_options(${target} PRIVATE ${LH_TEST_COMPILE_OPTIONS})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${LH_UNITY_TESTS} UNITY_BUILD_BATCH_SIZE 8)
  if(T_CORE)
    set(parts lh_testsupport_core lh_testsupport_main)
  else()
    set(parts lh_testsupport_gui)
  endif()
  if(T_DATABASE)
    list(APPEND parts lh_testsupport_db)
  endif()
  target_link_libraries(${target} PRIVATE ${T_LIBS} ${parts} GTest::gtest GTest::gmock)
  # Once every target is known: the state check of every statement, when
  # the program links the data layer.
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL lh_add_state_check [[${target}]])")
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      ENVIRONMENT QT_QPA_PLATFORM=offscreen
      LABELS ${T_LABEL}
      TIMEOUT ${LH_TEST_TIMEOUT})
  if(T_CORE)
    lh_add_no_gui_test(${target}.LinksNoGuiOrWidgets ${target} ${T_LABEL})
  endif()
endfunction()

# lh_add_no_gui_test(<test name> <program target> <label> [NOT <library>...]):
# a test that fails when the program loads Qt Gui or Qt Widgets, or one of
# the libraries named after NOT (ldd lists what it loads).
function(lh_add_no_gui_test name program label)
  cmake_parse_arguments(N "" "" "NOT" ${ARGN})
  string(REPLACE ";" "," also "${N_NOT}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DALSO_NOT=${also}
            -P ${PROJECT_SOURCE_DIR}/cmake/CheckNoGui.cmake)
  set_tests_properties(${name} PROPERTIES LABELS ${label})
endfunction()

# lh_add_refused_sources_test(<test name> <label> <allowed source> <at least> <what>):
# a rule kept by a type (cmake/RefusedSources.cmake): in the folder's
# tests/compile, the allowed source compiles and each other source, which
# plants <what> its own way, stops the compiler at its own line.
function(lh_add_refused_sources_test name label allowed at_least what)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
            "-DINCLUDES=$<TARGET_PROPERTY:Qt6::Core,INTERFACE_INCLUDE_DIRECTORIES>"
            -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR}/tests/compile -DALLOWED=${allowed} -DAT_LEAST=${at_least}
            "-DWHAT=${what}" -P ${PROJECT_SOURCE_DIR}/cmake/RefusedSources.cmake)
  set_tests_properties(${name} PROPERTIES LABELS ${label})
endfunction()

# lh_add_state_check(<target>): a test program that links the data layer
# (lh_db, directly or through a library that does) also links the check of
# every statement it prepares (testsupport/statereads.h): a state read
# outside its home fails the test that prepared it. Called at the end of
# the configure step, when every library's links are known.
function(_lh_links_data_layer target out)
  set(seen "")
  set(todo ${target})
  set(found FALSE)
  while(todo)
    list(POP_FRONT todo t)
    if(t STREQUAL "lh_db")
      set(found TRUE)
      break()
    endif()
    if(NOT TARGET ${t} OR t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(type ${t} TYPE)
    set(libs "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(l IN LISTS libs)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      list(APPEND todo ${l})
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(lh_add_state_check target)
  _lh_links_data_layer(${target} links)
  if(links)
    target_link_libraries(${target} PRIVATE lh_testsupport_statereads)
  endif()
endfunction()
