# cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DGENERATOR=<generator>
#       -DCXX=<compiler> -DBUILD_TYPE=<type> -DCXX_FLAGS=<flags>
#       -DAS_ERRORS=<ON|OFF> -P WarningFailsBuild.cmake
# Builds cmake/tests/warnings as the tree's build was configured (its
# compiler, build type, flags and LH_WARNINGS_AS_ERRORS): Qt's headers
# under our flags and a source compiled as a test program's give no
# warning (an option the compiler does not know would be one); a warning
# in our own source stops the build when the tree asks for that, and the
# build goes on past it when not. Then as a user configures it, with the
# option's default: the build goes on past the warning. The user's
# configuration is the same folder configured again without the option
# (its default, as a new folder takes it), so the compiler is looked at
# once; the clean source compiles through the compiler cache as the tree's
# do, and the planted source includes nothing. On two loaded cores it took
# 31 s with an empty compiler cache and 10 s with the cache of a run before
# (58 s when it configured a second folder and the planted source included
# Qt).

# configure(<folder> [-D...]) ; build(<folder> <target> <rc> <text> [build options])
function(configure dir)
  file(REMOVE_RECURSE ${dir})
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/tests/warnings -B ${dir} -G ${GENERATOR}
            -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_FLAGS=${CXX_FLAGS}
            -DLH_SOURCE_DIR=${SOURCE_DIR} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "The warnings project did not configure:\n${out}${err}")
  endif()
endfunction()
function(build dir target out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} --target ${target} ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()
# The planted warning builds past (a user's build) or stops the build.
function(expect_planted dir stops)
  build(${dir} planted rc text --clean-first)
  if(NOT text MATCHES "unused variable")
    message(FATAL_ERROR "The planted warning was not reported:\n${text}")
  endif()
  if(stops AND rc EQUAL 0)
    message(FATAL_ERROR "A warning in our own source did not stop the build that asks for that:\n${text}")
  elseif(NOT stops AND NOT rc EQUAL 0)
    message(FATAL_ERROR "A warning in our own source stopped a build that does not ask for that:\n${text}")
  endif()
endfunction()

set(tree ${WORK_DIR}/as-configured)
configure(${tree} -DLH_WARNINGS_AS_ERRORS=${AS_ERRORS})
foreach(target qt_headers test_source)
  build(${tree} ${target} rc text)
  if(NOT rc EQUAL 0 OR text MATCHES "warning:")
    message(FATAL_ERROR "${target} under the build's flags (${CXX}, ${BUILD_TYPE}) gave a warning or failed:\n${text}")
  endif()
endforeach()
expect_planted(${tree} ${AS_ERRORS})

# As a user configures it: the option left to its default.
execute_process(COMMAND ${CMAKE_COMMAND} -U LH_WARNINGS_AS_ERRORS ${tree}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The warnings project did not configure with the option's default:\n${out}${err}")
endif()
file(STRINGS ${tree}/CMakeCache.txt option REGEX "^LH_WARNINGS_AS_ERRORS:")
if(NOT option STREQUAL "LH_WARNINGS_AS_ERRORS:BOOL=OFF")
  message(FATAL_ERROR "Configured again without the option, the folder holds ${option}, not its default")
endif()
expect_planted(${tree} OFF)
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "Qt's headers and test sources give no warning; a warning stops the build only where asked (here: ${AS_ERRORS})")
