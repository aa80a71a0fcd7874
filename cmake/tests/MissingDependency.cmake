# cmake -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch> -DDROP=<pkg-config name>
#       -DPACKAGE=<Debian package> -P MissingDependency.cmake
# Configures the dependency checks twice against a copy of the system's
# pkg-config folders: with everything the configure step passes; without
# DROP's .pc file it fails and names PACKAGE.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/all ${WORK_DIR}/missing)
execute_process(COMMAND pkg-config --variable pc_path pkg-config
  OUTPUT_VARIABLE pc_path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config gave no search path")
endif()
string(REPLACE ":" ";" pc_dirs "${pc_path}")
foreach(dir IN LISTS pc_dirs)
  file(GLOB pcs "${dir}/*.pc")
  foreach(pc IN LISTS pcs)
    get_filename_component(name ${pc} NAME)
    file(CREATE_LINK ${pc} ${WORK_DIR}/all/${name} SYMBOLIC)
    if(NOT name STREQUAL "${DROP}.pc")
      file(CREATE_LINK ${pc} ${WORK_DIR}/missing/${name} SYMBOLIC)
    endif()
  endforeach()
endforeach()
if(NOT EXISTS ${WORK_DIR}/all/${DROP}.pc)
  message(FATAL_ERROR "${DROP}.pc is not installed, nothing to take away")
endif()

function(configure pcdir out_rc out_text)
  file(REMOVE_RECURSE ${WORK_DIR}/build)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${pcdir} PKG_CONFIG_PATH=
            ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/tests/dependencies -B ${WORK_DIR}/build
            -DLH_SOURCE_DIR=${SOURCE_DIR}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${out_rc} ${rc} PARENT_SCOPE)
  set(${out_text} "${out}${err}" PARENT_SCOPE)
endfunction()

configure(${WORK_DIR}/all rc text)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "With every dependency the configure step failed:\n${text}")
endif()
configure(${WORK_DIR}/missing rc text)
if(rc EQUAL 0)
  message(FATAL_ERROR "Without ${DROP} the configure step passed:\n${text}")
endif()
if(NOT text MATCHES "Install the Debian package ${PACKAGE}")
  message(FATAL_ERROR "Without ${DROP} the configure step failed without naming ${PACKAGE}:\n${text}")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "Without ${DROP} the configure step stops and names ${PACKAGE}")
