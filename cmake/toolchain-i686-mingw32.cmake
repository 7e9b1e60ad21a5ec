# 32-bit Windows with mingw-w64's win32-thread-model compilers (no winpthread at run time).
# Programs built here run under Wine through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(VELLOQ_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${VELLOQ_MINGW_TRIPLET}-gcc-win32)
set(CMAKE_CXX_COMPILER ${VELLOQ_MINGW_TRIPLET}-g++-win32)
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

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
