# cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DGENERATOR=<generator>
#       -DCXX=<compiler> -DBUILD_TYPE=<type> -DCXX_FLAGS=<flags>
#       -DAS_ERRORS=<ON|OFF> -P WarningFailsBuild.cmake
# Builds cmake/tests/warnings as the tree's build was configured (its
# compiler, build type, flags and LH_WARNINGS_AS_ERRORS): Qt's headers
# under our flags and a source compiled as a test program's give no
# warning (an option the compiler does not know would be one); a warning
# in our own source stops the build when the tree asks for that, and the
# build goes on past it when not. Then as a user configures it, with the
# option's default: the build goes on past the warning.

# configure(<folder> [-D...]) ; build(<folder> <target> <rc> <text>)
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
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir} --target ${target}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()
# The planted warning builds past (a user's build) or stops the build.
function(expect_planted dir stops)
  build(${dir} planted rc text)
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

set(user ${WORK_DIR}/as-a-user)
configure(${user})
expect_planted(${user} OFF)
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "Qt's headers and test sources give no warning; a warning stops the build only where asked (here: ${AS_ERRORS})")
