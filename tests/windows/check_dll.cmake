# Checks the facts a player relies on when it loads velloq.dll, from objdump's view of the file:
#   cmake -DOBJDUMP=... -DDLL=path -DNAME=velloq.dll -DEXPORT=winampGetInModule2 -P check_dll.cmake
# Every fact is printed as PASS or FAIL; any FAIL makes the script fail.
foreach(_v OBJDUMP DLL NAME EXPORT)
  if(NOT DEFINED ${_v})
    message(FATAL_ERROR "check_dll.cmake needs -D${_v}=...")
  endif()
endforeach()

# Libraries that every Windows installation has; anything else would have to ship beside the
# plug-in (the compiler's runtime, libxmp) and is a fault.
set(_system_dlls kernel32.dll user32.dll gdi32.dll msvcrt.dll advapi32.dll comctl32.dll comdlg32.dll
    shell32.dll ole32.dll oleaut32.dll version.dll winmm.dll shlwapi.dll)

set(_failures 0)
macro(fact _ok _what)
  if(${_ok})
    message("PASS: ${_what}")
  else()
    message("FAIL: ${_what}")
    math(EXPR _failures "${_failures} + 1")
  endif()
endmacro()

execute_process(COMMAND ${OBJDUMP} -p -f ${DLL} OUTPUT_VARIABLE _dump ERROR_VARIABLE _err RESULT_VARIABLE _rc)
if(NOT _rc EQUAL 0)
  set(_dump "")
endif()

# PE32 for i386, and a DLL.
set(_pe OFF)
if(_dump MATCHES "file format pei-i386" AND _dump MATCHES "architecture: i386"
   AND _dump MATCHES "\nMagic[ \t]+010b[ \t]+\\(PE32\\)" AND _dump MATCHES "\nCharacteristics 0x[0-9a-fA-F]+\n([ \t][^\n]*\n)*[ \t]+DLL\n")
  set(_pe ON)
endif()
fact(_pe "PE32 i386 DLL")

# The export directory's own name.
set(_name "")
if(_dump MATCHES "The Export Tables[^\n]*\n(.*)")
  set(_exports_part "${CMAKE_MATCH_1}")
  if(_exports_part MATCHES "\nName[ \t]+[0-9a-fA-F]+ ([^\n]*)\n")
    set(_name "${CMAKE_MATCH_1}")
  endif()
endif()
set(_name_ok OFF)
if(_name STREQUAL NAME)
  set(_name_ok ON)
endif()
fact(_name_ok "export directory name '${_name}' is '${NAME}'")

# Exactly one export, by its plain name: no second name, no ordinal-only entry, no decoration.
set(_names "")
set(_address_count "")
if(DEFINED _exports_part)
  if(_exports_part MATCHES "Export Address Table[ \t]+([0-9a-fA-F]+)\n")
    set(_address_count "${CMAKE_MATCH_1}")
  endif()
  if(_exports_part MATCHES "\\[Ordinal/Name Pointer\\] Table\n(.*)")
    string(REGEX MATCHALL "\n?\t\\[ *[0-9]+\\] [^\n]+" _lines "${CMAKE_MATCH_1}")
    foreach(_line ${_lines})
      string(REGEX REPLACE "^\n?\t\\[ *[0-9]+\\] " "" _n "${_line}")
      list(APPEND _names "${_n}")
    endforeach()
  endif()
endif()
set(_export_ok OFF)
if(_names STREQUAL EXPORT AND _address_count MATCHES "^0*1$")
  set(_export_ok ON)
endif()
fact(_export_ok "only export is '${EXPORT}' (names: '${_names}', addresses: '${_address_count}')")

# Imports from Windows system libraries only.
string(REGEX MATCHALL "DLL Name: [^\n]+" _imports "${_dump}")
set(_imports_ok ON)
set(_imported "")
foreach(_line ${_imports})
  string(REGEX REPLACE "^DLL Name: " "" _dll "${_line}")
  string(STRIP "${_dll}" _dll)
  string(TOLOWER "${_dll}" _lower)
  list(APPEND _imported "${_dll}")
  list(FIND _system_dlls "${_lower}" _at)
  if(_at EQUAL -1)
    set(_imports_ok OFF)
    message("  not a system library: ${_dll}")
  endif()
endforeach()
if(NOT _imported)
  set(_imports_ok OFF)  # an unreadable file has no import table to trust
endif()
fact(_imports_ok "imports only system libraries ('${_imported}')")

if(_failures GREATER 0)
  message(FATAL_ERROR "${DLL}: ${_failures} fact(s) do not hold")
endif()
