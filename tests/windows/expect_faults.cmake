# Runs check_dll.cmake on files that break its facts and requires each fault to be reported:
#   cmake -DOBJDUMP=... -DFAULTY=faulty.dll -DNOT_PE=some-text-file -P expect_faults.cmake
set(_failures 0)
function(expect_report _file _expected_lines)
  execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DDLL=${_file} -DNAME=velloq.dll
                          -DEXPORT=winampGetInModule2 -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake
                  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc)
  set(_all "${_out}${_err}")
  if(_rc EQUAL 0)
    message("check_dll.cmake accepted ${_file}:\n${_all}")
    set(_bad 1)
  endif()
  foreach(_line ${_expected_lines})
    if(NOT _all MATCHES "FAIL: ${_line}")
      message("check_dll.cmake did not report '${_line}' for ${_file}:\n${_all}")
      set(_bad 1)
    endif()
  endforeach()
  if(_bad)
    set(_failures 1 PARENT_SCOPE)
  endif()
endfunction()

expect_report(${FAULTY} "export directory name;only export;imports only system libraries")
expect_report(${NOT_PE} "PE32 i386 DLL;export directory name;only export;imports only system libraries")
# The faulty library is a proper PE32 DLL: only the other facts may fail.
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DDLL=${FAULTY} -DNAME=velloq.dll
                        -DEXPORT=winampGetInModule2 -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT "${_out}${_err}" MATCHES "PASS: PE32 i386 DLL")
  message("check_dll.cmake did not recognise ${FAULTY} as a PE32 i386 DLL")
  set(_failures 1)
endif()
if(_failures)
  message(FATAL_ERROR "the DLL checks miss faults")
endif()
message("every fault was reported")
