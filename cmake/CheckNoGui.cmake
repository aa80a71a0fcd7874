# cmake -DPROGRAM=<file> [-DALSO_NOT=lib1,lib2] -P CheckNoGui.cmake
# Fails when the program loads Qt Gui or Qt Widgets, or one of the
# libraries of ALSO_NOT (names without "lib" and ".so").
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE loaded RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd could not read ${PROGRAM}: ${err}")
endif()
if(NOT loaded MATCHES "libQt6Core\\.so")
  message(FATAL_ERROR "ldd did not list Qt Core for ${PROGRAM}:\n${loaded}")
endif()
string(REPLACE "," ";" also "${ALSO_NOT}")
foreach(lib Qt6Gui Qt6Widgets ${also})
  if(loaded MATCHES "lib${lib}\\.so")
    message(FATAL_ERROR "${PROGRAM} loads lib${lib}:\n${loaded}")
  endif()
endforeach()
message(STATUS "${PROGRAM} loads none of Qt6Gui Qt6Widgets ${also}")
