# Precompiled headers, shared by groups of targets.
#
# Most of the time of a build goes into reading the same Qt, standard and
# GoogleTest headers again for every source. Each group below compiles its
# headers once, in a small object library of its own; every target of the
# group reuses that result (target_precompile_headers REUSE_FROM), so a fresh
# clone builds no precompiled header per target.
#
# GCC takes a precompiled header only when every macro defined while it was
# made is defined the same way where it is used. The group libraries are
# therefore made with the fewest definitions (the Qt modules they need), and
# the test groups drop Qt Test's per-folder QT_TESTCASE_BUILDDIR and
# QT_TESTCASE_SOURCEDIR, which no test of ours reads. A source the header
# cannot serve (other definitions) still compiles, from the plain headers.
#
#   lh_pch_core          Qt Core libraries and programs
#   lh_pch_widgets       libraries and programs that link Qt Widgets
#   lh_pch_test_core     test programs under a QCoreApplication (lh_add_test CORE)
#   lh_pch_test_widgets  the other test programs
#
# Test programs are compiled with -Og: they are built far more often than
# they are stepped through, and -Og keeps them debuggable; what they test
# is built as the build type says.
include(${CMAKE_CURRENT_LIST_DIR}/LevyhallTargets.cmake)

option(LH_PRECOMPILED_HEADERS "Share precompiled headers between targets" ON)

set(LH_PCH_CORE_HEADERS
  <QString> <QStringList> <QVariant> <QList> <QHash> <QSet> <QMap> <QDateTime>
  <QObject> <QFile> <QFileInfo> <QDir> <QTimer> <QCoreApplication> <QRegularExpression>
  <QPointer> <QElapsedTimer>
  <algorithm> <functional> <memory> <optional> <vector> <map> <string>)
set(LH_PCH_WIDGETS_HEADERS ${LH_PCH_CORE_HEADERS}
  <QApplication> <QWidget> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QCheckBox>
  <QComboBox> <QGroupBox> <QVBoxLayout> <QHBoxLayout> <QGridLayout> <QKeyEvent>
  <QTableView> <QHeaderView> <QStatusBar> <QMainWindow> <QPainter> <QAction>)
set(LH_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <QTest> <QSignalSpy>)
set(LH_PCH_TEST_OPTIONS $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-Og>)
set(LH_PCH_TEST_DROP -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)

function(lh_pch_group name)
  cmake_parse_arguments(G "" "" "HEADERS;LIBS;OPTIONS" ${ARGN})
  add_library(${name} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch/pch.cpp)
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${G_LIBS})
  target_compile_options(${name} PRIVATE ${G_OPTIONS})
  target_precompile_headers(${name} PRIVATE ${G_HEADERS})
endfunction()

if(LH_PRECOMPILED_HEADERS)
  lh_pch_group(lh_pch_core HEADERS ${LH_PCH_CORE_HEADERS} LIBS Qt6::Core)
  lh_pch_group(lh_pch_widgets HEADERS ${LH_PCH_WIDGETS_HEADERS} LIBS Qt6::Widgets)
  lh_pch_group(lh_pch_test_core HEADERS ${LH_PCH_CORE_HEADERS} ${LH_PCH_TEST_HEADERS}
    LIBS Qt6::Core Qt6::Test GTest::gtest GTest::gmock OPTIONS ${LH_PCH_TEST_OPTIONS} ${LH_PCH_TEST_DROP})
  lh_pch_group(lh_pch_test_widgets HEADERS ${LH_PCH_WIDGETS_HEADERS} ${LH_PCH_TEST_HEADERS}
    LIBS Qt6::Widgets Qt6::Test GTest::gtest GTest::gmock OPTIONS ${LH_PCH_TEST_OPTIONS} ${LH_PCH_TEST_DROP})
endif()

# lh_pch_use_test(<target> CORE|WIDGETS): a test program's compile options and
# its group's precompiled header (lh_add_test calls it).
function(lh_pch_use_test target kind)
  target_compile_options(${target} PRIVATE ${LH_PCH_TEST_OPTIONS} ${LH_PCH_TEST_DROP})
  set_property(TARGET ${target} PROPERTY LH_PCH_DONE TRUE)
  if(LH_PRECOMPILED_HEADERS)
    if(kind STREQUAL "CORE")
      target_precompile_headers(${target} REUSE_FROM lh_pch_test_core)
    else()
      target_precompile_headers(${target} REUSE_FROM lh_pch_test_widgets)
    endif()
  endif()
endfunction()

# Whether <target> links an imported target matching <pattern> (kind names
# the question for the memo), directly or through what it links.
function(_lh_links target kind pattern out)
  get_property(known GLOBAL PROPERTY _LH_${kind}_${target} SET)
  if(known)
    get_property(v GLOBAL PROPERTY _LH_${kind}_${target})
    set(${out} ${v} PARENT_SCOPE)
    return()
  endif()
  set_property(GLOBAL PROPERTY _LH_${kind}_${target} FALSE)
  set(result FALSE)
  get_target_property(imported ${target} IMPORTED)
  if(imported)
    if(target MATCHES "${pattern}")
      set(result TRUE)
    endif()
  else()
    set(libs)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND libs ${direct})
      endif()
    endif()
    get_target_property(iface ${target} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND libs ${iface})
    endif()
    foreach(lib IN LISTS libs)
      if(TARGET ${lib})
        _lh_links(${lib} ${kind} "${pattern}" sub)
        if(sub)
          set(result TRUE)
          break()
        endif()
      endif()
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY _LH_${kind}_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# lh_pch_apply_all(): every library and program not yet given a group (the
# test programs are given theirs by lh_add_test) reuses the Widgets or the
# Qt Core header, by what it links. A target that sets
# DISABLE_PRECOMPILE_HEADERS (a check that each header compiles on its own)
# is left alone.
function(lh_pch_apply_all)
  if(NOT LH_PRECOMPILED_HEADERS)
    return()
  endif()
  lh_all_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    if(t MATCHES "^lh_pch_")
      continue()
    endif()
    get_target_property(done ${t} LH_PCH_DONE)
    get_target_property(disabled ${t} DISABLE_PRECOMPILE_HEADERS)
    if(done OR disabled)
      continue()
    endif()
    get_target_property(sources ${t} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    if(NOT sources)
      continue()
    endif()
    _lh_links(${t} WIDGETS "^Qt6::(Widgets|PrintSupport)$" widgets)
    if(widgets)
      target_precompile_headers(${t} REUSE_FROM lh_pch_widgets)
    else()
      _lh_links(${t} CORE "^Qt6::Core$" core)
      if(core)
        target_precompile_headers(${t} REUSE_FROM lh_pch_core)
      endif()
    endif()
  endforeach()
endfunction()
