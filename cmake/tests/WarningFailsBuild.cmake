# cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DGENERATOR=<generator>
#       -DCXX=<compiler> -P WarningFailsBuild.cmake
# Builds cmake/tests/warnings with the build's warning settings: Qt headers
# under our flags build, a warning in our own source stops the build.
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/tests/warnings -B ${WORK_DIR} -G ${GENERATOR}
          -DCMAKE_CXX_COMPILER=${CXX} -DLH_SOURCE_DIR=${SOURCE_DIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The warnings project did not configure:\n${out}${err}")
endif()

function(build target out_rc out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target ${target}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

build(qt_headers rc text)
if(NOT rc EQUAL 0 OR text MATCHES "warning:")
  message(FATAL_ERROR "Qt's headers under the build's flags gave a warning or failed:\n${text}")
endif()
build(planted rc text)
if(rc EQUAL 0)
  message(FATAL_ERROR "A warning in our own source did not stop the build:\n${text}")
endif()
if(NOT text MATCHES "unused variable")
  message(FATAL_ERROR "The build stopped, yet not on the planted warning:\n${text}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "A warning in our own source stops the build; Qt's headers give none")
