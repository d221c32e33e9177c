# Cross-compiling for Windows x86-64 with Debian's MinGW-w64 (the POSIX thread
# model, which std::thread and Qt need). Programs built here run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TRELO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TRELO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TRELO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TRELO_MINGW_TRIPLET}-windres)

# Libraries and headers come from the MinGW root and from prefixes the caller
# adds (the Windows Qt, the ETS file libraries); never from the
# build machine's /usr, whose glibc headers would break the build.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TRELO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test discovery and ctest run the Windows programs through Wine.
find_program(TRELO_WINE NAMES wine wine64)
if(TRELO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TRELO_WINE})
endif()
