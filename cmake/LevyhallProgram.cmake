include(${CMAKE_CURRENT_LIST_DIR}/LevyhallTargets.cmake)

# lh_add_program_target(): the target "program", which builds the main
# program, its tools and its plug-ins: every executable whose sources lie
# outside tests/ and bench/ folders, with the libraries they link. Tests,
# their helper programs and benchmarks are left to a whole build (the run
# command builds "program" only; the test command builds everything).
function(lh_add_program_target)
  set(program_targets)
  lh_all_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "EXECUTABLE")
      continue()
    endif()
    lh_sources_match(${t} "(^|/)(tests|bench)/" tests_or_bench)
    if(NOT tests_or_bench)
      list(APPEND program_targets ${t})
    endif()
  endforeach()
  add_custom_target(program)
  if(program_targets)
    add_dependencies(program ${program_targets})
  endif()
  message(STATUS "Target 'program' builds: ${program_targets}")
endfunction()
