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
    get_target_property(source_dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    set(part_of_program TRUE)
    foreach(s IN LISTS sources)
      if(NOT IS_ABSOLUTE "${s}")
        set(s "${source_dir}/${s}")
      endif()
      file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${s}")
      if(rel MATCHES "(^|/)(tests|bench)/")
        set(part_of_program FALSE)
      endif()
    endforeach()
    if(part_of_program)
      list(APPEND program_targets ${t})
    endif()
  endforeach()
  add_custom_target(program)
  if(program_targets)
    add_dependencies(program ${program_targets})
  endif()
  message(STATUS "Target 'program' builds: ${program_targets}")
endfunction()

# lh_add_compile_check_target(): the target "compile-check", which compiles
# every library of the tree and the first test program of each kind (Qt Core
# or windowed, with or without the scratch database: lh_add_test's
# LH_TEST_KIND), so that each set of compile options the tree uses is met.
# CI builds it with Debian's clang and at Release (scripts/build-variants.sh),
# where the whole tree would not fit its time.
function(lh_add_compile_check_target)
  set(checked)
  set(kinds)
  lh_all_targets(targets)
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    get_target_property(kind ${t} LH_TEST_KIND)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      list(APPEND checked ${t})
    elseif(kind AND NOT kind IN_LIST kinds)
      list(APPEND kinds ${kind})
      list(APPEND checked ${t})
    endif()
  endforeach()
  add_custom_target(compile-check)
  add_dependencies(compile-check ${checked})
  message(STATUS "Target 'compile-check' builds: ${checked}")
endfunction()
