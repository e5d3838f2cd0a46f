# Cross build for 64-bit Windows with Debian's mingw-w64. The -posix compilers
# are the ones whose libstdc++ has std::thread, std::mutex and
# std::shared_mutex; the plain names are the win32 thread model.
#
# NORVO_WINDOWS_PREFIX names the prefix that holds the cross-built
# dependencies (scripts/test-windows makes it). Programs run under Wine, which
# serves as the emulator of tests and of gtest's discovery.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(NORVO_WINDOWS_PREFIX "" CACHE PATH "Prefix of the cross-built dependencies")
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NORVO_WINDOWS_PREFIX)

# Only the cross prefixes are searched: the build machine's headers (glibc's
# above all) would shadow mingw's.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${NORVO_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's wine64 package puts the loader outside PATH.
find_program(NORVO_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(NORVO_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run)
endif()
