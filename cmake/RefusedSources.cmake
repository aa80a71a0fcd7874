# cmake -DCXX=<compiler> -DSOURCE_DIR=<repo> -DINCLUDES=<Qt's include folders>
#       -DFOLDER=<folder of the sources> -DALLOWED=<file name> -DAT_LEAST=<n>
#       -DWHAT=<what each refused source plants> -P RefusedSources.cmake
# A rule kept by a type: in FOLDER, ALLOWED uses the type as its header
# says and compiles; every other source there plants one way around it and
# must stop the compiler at its own line (not for another reason in a
# header it includes). At least AT_LEAST sources are tried.
set(flags -std=c++20 -fPIC -fsyntax-only -I${SOURCE_DIR})
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags -isystem ${dir})
endforeach()
file(GLOB sources ${FOLDER}/*.cpp)
set(refused 0)
foreach(source IN LISTS sources)
  get_filename_component(name ${source} NAME)
  execute_process(COMMAND ${CXX} ${flags} ${source} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(name STREQUAL "${ALLOWED}")
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${ALLOWED}, the allowed use, did not compile:\n${out}${err}")
    endif()
    continue()
  endif()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${name} compiled: ${WHAT} there is not refused")
  endif()
  if(NOT err MATCHES "${name}:[0-9]+:[0-9]+: error: ")
    message(FATAL_ERROR "${name} did not compile, yet not at its own line:\n${err}")
  endif()
  math(EXPR refused "${refused} + 1")
endforeach()
if(refused LESS ${AT_LEAST})
  message(FATAL_ERROR "only ${refused} sources were tried, fewer than ${AT_LEAST}")
endif()
message(STATUS "${refused} sources with ${WHAT} are refused; ${ALLOWED} compiles")
