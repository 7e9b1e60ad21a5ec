# 32-bit Windows with mingw-w64: the shipped plug-in.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(VELLOQ_MINGW_TRIPLET i686-w64-mingw32)
set(VELLOQ_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
