# Runs check_dll.cmake on files that break its facts and requires each fault to be reported:
#   cmake -DOBJDUMP=... -DMACHINE=i386|x86-64 -DFAULTY=faulty.dll -DNOT_PE=some-text-file -P expect_faults.cmake
# FAULTY is built for MACHINE.
set(_failures 0)
if(MACHINE STREQUAL "x86-64")
  set(_kind "PE32\\+ x86-64 DLL")
  set(_other "-DMACHINE=i386")
else()
  set(_kind "PE32 i386 DLL")
  set(_other "-DMACHINE=x86-64")
endif()
function(expect_report _file _machine _expected_lines)
  execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DDLL=${_file} -DNAME=in_velloq.dll ${_machine}
                          "-DDESCRIPTION=Quaverly v1.0 (libxmp 4.7.1)"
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

expect_report(${FAULTY} -DMACHINE=${MACHINE}
              "export directory name;only export;imports only system libraries;holds the description")
expect_report(${NOT_PE} -DMACHINE=${MACHINE} "${_kind};export directory name;only export;imports only system libraries")
# A DLL for the other machine is not taken for this one.
expect_report(${FAULTY} ${_other} "PE32")
# The faulty library is a proper DLL for its machine: only the other facts may fail.
execute_process(COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OBJDUMP} -DDLL=${FAULTY} -DNAME=in_velloq.dll -DMACHINE=${MACHINE}
                        -DEXPORT=winampGetInModule2 -P ${CMAKE_CURRENT_LIST_DIR}/check_dll.cmake
                OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT "${_out}${_err}" MATCHES "PASS: ${_kind}")
  message("check_dll.cmake did not recognise ${FAULTY} as a ${MACHINE} DLL")
  set(_failures 1)
endif()
if(_failures)
  message(FATAL_ERROR "the DLL checks miss faults")
endif()
message("every fault was reported")
