# A checked build (LH_CHECKED, OFF): the programs check every statement
# they run as the test programs do (levyhall/shell/rules/statementchecks.h: a
# state read outside its home, a write of the shared file nothing keeps),
# and a fault is loud: the error log and a stop. The developers' build
# command (scripts/build.sh) and CI (.ci/run) turn it on, so a GUI session,
# a month's play, a peer or a plug-in run by a test is a run of the checks;
# a user's build (a plain cmake, scripts/run.sh and scripts/test.sh in a new
# folder) leaves it off, and never stops a clerk's program for one.
option(LH_CHECKED "The programs check every statement they run and stop on a fault" OFF)

# lh_add_statement_checks(): in a checked build, every executable that opens
# the shared file (links the data layer) and is neither a test program nor a
# benchmark (which measures the program as a user runs it) links
# levyhall_checked, which sets the checks before main(). Called once every
# target is known.
function(lh_add_statement_checks)
  if(NOT LH_CHECKED)
    return()
  endif()
  set(checked)
  lh_all_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(test ${t} LH_TEST_PROGRAM)
    if(NOT type STREQUAL "EXECUTABLE" OR test)
      continue()
    endif()
    lh_sources_match(${t} "(^|/)bench/" bench)
    _lh_links_data_layer(${t} links)
    if(links AND NOT bench)
      target_link_libraries(${t} PRIVATE levyhall_checked)
      list(APPEND checked ${t})
    endif()
  endforeach()
  message(STATUS "Checked build: the statement checks run in ${checked}")
endfunction()
