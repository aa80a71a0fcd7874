# lh_all_targets(<out>): every target defined in the source tree, folder by
# folder from the top (the targets a whole-tree rule walks over).
function(lh_all_targets out)
  set(all)
  set(dirs ${CMAKE_SOURCE_DIR})
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    list(APPEND all ${targets})
  endwhile()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# lh_sources_match(<target> <regex> <out>): whether a source of the target,
# as a path from the tree's top, matches the regular expression (a test's or
# a benchmark's folder).
function(lh_sources_match target regex out)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(found FALSE)
  foreach(s IN LISTS sources)
    if(NOT IS_ABSOLUTE "${s}")
      set(s "${source_dir}/${s}")
    endif()
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${s}")
    if(rel MATCHES "${regex}")
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
