# What both Windows tool chains share: Debian's mingw-w64 with posix
# threads, for the processor the including file names in
# LCDWALL_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR; msvcrt is the C runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${LCDWALL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LCDWALL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LCDWALL_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${LCDWALL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# One self-contained .exe: no mingw runtime DLLs to carry along.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
