# What both mingw-w64 toolchain files share; they set VELLOQ_MINGW_TRIPLET, VELLOQ_WINE_ARCH and
# the processor first. Programs built here run under Wine through scripts/wine-run.sh.
#
# VELLOQ_MINGW_THREADS picks the compilers' thread model. "posix" (the default) gives the tests
# std::thread, std::mutex and distinct std::this_thread::get_id() values, which GCC 12's
# "win32" model lacks; the plug-in itself uses Win32 threads either way, and its runtime,
# winpthread included, is linked statically, so in_velloq.dll imports only system libraries.
set(CMAKE_SYSTEM_NAME Windows)

set(VELLOQ_MINGW_THREADS posix CACHE STRING "Thread model of the mingw-w64 compilers: posix or win32")
set_property(CACHE VELLOQ_MINGW_THREADS PROPERTY STRINGS posix win32)
set(CMAKE_C_COMPILER ${VELLOQ_MINGW_TRIPLET}-gcc-${VELLOQ_MINGW_THREADS})
set(CMAKE_CXX_COMPILER ${VELLOQ_MINGW_TRIPLET}-g++-${VELLOQ_MINGW_THREADS})
set(CMAKE_RC_COMPILER ${VELLOQ_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${VELLOQ_MINGW_TRIPLET}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VELLOQ_MINGW_TRIPLET}-ranlib CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${VELLOQ_MINGW_TRIPLET}-objdump CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${VELLOQ_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The project's own dependencies (libxmp) live outside the root, under .deps.
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

get_filename_component(_velloq_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
# 64-bit programs need a 64-bit Wine prefix of their own.
set(CMAKE_CROSSCOMPILING_EMULATOR env VELLOQ_WINE_ARCH=${VELLOQ_WINE_ARCH} ${_velloq_root}/scripts/wine-run.sh)
