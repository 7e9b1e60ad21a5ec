# 64-bit Windows with mingw-w64: the same sources, for running the Windows tests under 64-bit
# Wine on machines that cannot run 32-bit programs.
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(VELLOQ_MINGW_TRIPLET x86_64-w64-mingw32)
set(VELLOQ_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
