# Cross-builds for 32-bit Windows: every Windows from 7 on, 32-bit ones too.
set(LCDWALL_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
