# cmake -DCXX=<compiler> -DSOURCE_DIR=<repo> -DINCLUDES=<Qt's include folders>
#       -DFOLDER=<folder of the sources> -P compile_check.cmake
# A setting is read and written through its declaration only, under a
# declared application: declared.cpp compiles; every other source there
# spells a key or an application's name out, or makes a setting or a name
# outside the declaration headers (at the call, in a table, as a member, a
# copy), and must stop the compiler there.
set(flags -std=c++20 -fPIC -fsyntax-only -I${SOURCE_DIR})
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -isystem ${dir})
endforeach()
file(GLOB sources ${FOLDER}/*.cpp)
set(refused 0)
foreach(source IN LISTS sources)
  get_filename_component(name ${source} NAME)
  execute_process(COMMAND ${CXX} ${flags} ${source} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(name STREQUAL "declared.cpp")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "A setting read through its declaration did not compile:\n${out}${err}")
    endif()
    continue()
  endif()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${name} compiled: a setting spelled out there is not refused")
  endif()
  # Refused in the planted source itself (at its call), not for another
  # reason in a header it includes.
  if(NOT err MATCHES "${name}:[0-9]+:[0-9]+: error: ")
    message(FATAL_ERROR "${name} did not compile, yet not at its call:\n${err}")
  endif()
  math(EXPR refused "${refused} + 1")
endforeach()
if(refused LESS 9)
  message(FATAL_ERROR "only ${refused} spelled-out settings were tried")
endif()
message(STATUS "${refused} settings spelled out at the call are refused; the declared one compiles")
