# cmake -DLISTS=<file> -P includes_check.cmake
# LISTS sets SOURCE_ROOT, SOURCES (the engine's files) and ALLOWED (the
# headers of the libraries the engine links, relative to SOURCE_ROOT). Fails
# naming every quoted include of an engine file that is neither an engine
# header nor one of ALLOWED.
include(${LISTS})
set(wrong)
foreach(source IN LISTS SOURCES)
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(header MATCHES "^levyhall/engine/[^/]+$")
      continue()
    endif()
    list(FIND ALLOWED "${header}" at)
    if(at EQUAL -1)
      file(RELATIVE_PATH name ${SOURCE_ROOT} ${source})
      list(APPEND wrong "${name}: ${header}")
    endif()
  endforeach()
endforeach()
if(wrong)
  list(JOIN wrong "\n  " listed)
  message(FATAL_ERROR "The engine includes headers of libraries it does not link:\n  ${listed}")
endif()
list(LENGTH SOURCES count)
message(STATUS "${count} engine files include only engine headers and those of the libraries the engine links")
