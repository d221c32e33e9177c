# What a cross-build for Windows finds differently from a Linux build.

# scripts/windows.sh builds what Windows needs from Debian's sources into
# its cache folder, as XDG places a user's caches.
if(DEFINED ENV{XDG_CACHE_HOME})
    set(_trelo_cache_home $ENV{XDG_CACHE_HOME})
else()
    set(_trelo_cache_home $ENV{HOME}/.cache)
endif()

# libzip, pugixml, nettle and libdeflate for Windows, built static; zlib is
# Debian's libz-mingw-w64-dev in the MinGW root. pkg-config looks only there,
# never at the build machine's .pc files.
if(NOT DEFINED TRELO_ETS_MINGW)
    set(TRELO_ETS_MINGW ${_trelo_cache_home}/trelo/ets-mingw CACHE PATH "libzip, pugixml, nettle and libdeflate for Windows")
endif()
if(NOT EXISTS ${TRELO_ETS_MINGW}/lib/pkgconfig/libzip.pc OR NOT EXISTS ${TRELO_ETS_MINGW}/lib/pkgconfig/libdeflate.pc)
    message(FATAL_ERROR "No ETS file libraries for Windows in ${TRELO_ETS_MINGW}: run scripts/windows.sh ets")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${TRELO_ETS_MINGW})
# Static archives before import libraries, so that zlib goes into
# trelo-cli.exe (the MinGW root also has zlib1.dll's import library) and the
# program stays one file. Qt's DLLs come through Qt's own CMake files.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
set(ENV{PKG_CONFIG_LIBDIR} "${TRELO_ETS_MINGW}/lib/pkgconfig:/usr/${TRELO_MINGW_TRIPLET}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# GoogleTest built from the sources Debian ships, for the conversion tests.
if(BUILD_TESTING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()

# Qt for Windows, built by scripts/windows.sh; moc, rcc and uic are the build
# machine's own Qt of the same version.
if(TRELO_BUILD_GUI)
    if(NOT DEFINED TRELO_QT_MINGW)
        set(TRELO_QT_MINGW ${_trelo_cache_home}/trelo/qt6-mingw CACHE PATH "Qt for Windows (MinGW)")
    endif()
    if(NOT EXISTS ${TRELO_QT_MINGW}/lib/cmake/Qt6/Qt6Config.cmake)
        message(FATAL_ERROR "No Qt for Windows in ${TRELO_QT_MINGW}: run scripts/windows.sh qt, "
                            "or configure with -DTRELO_BUILD_GUI=OFF for trelo-cli.exe alone")
    endif()
    list(APPEND CMAKE_FIND_ROOT_PATH ${TRELO_QT_MINGW})
    set(Qt6_DIR ${TRELO_QT_MINGW}/lib/cmake/Qt6 CACHE PATH "" FORCE)
    set(QT_HOST_PATH /usr CACHE PATH "" FORCE)
    # The build machine's own Qt: on a multiarch system Debian may hold
    # Qt's CMake files for several architectures side by side.
    execute_process(COMMAND dpkg-architecture -qDEB_BUILD_MULTIARCH
                    OUTPUT_VARIABLE _trelo_build_triplet OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _trelo_dpkg_result)
    set(_trelo_host_cmake /usr/lib/${_trelo_build_triplet}/cmake)
    if(NOT _trelo_dpkg_result EQUAL 0 OR NOT EXISTS ${_trelo_host_cmake}/Qt6HostInfo)
        message(FATAL_ERROR "No Qt host tools for this machine in ${_trelo_host_cmake}/Qt6HostInfo "
                            "(dpkg-architecture from dpkg-dev and qt6-base-dev are needed)")
    endif()
    set(QT_HOST_PATH_CMAKE_DIR ${_trelo_host_cmake} CACHE PATH "" FORCE)
endif()
