# Finds the SBLIM CMPI C++ package: the CMPI headers with the C++ object
# classes (CmpiObjectPath.h, ...) and libcmpiCppImpl, their implementation.
# No distribution serves it here: scripts/cmpi-package builds it from its
# source archive and prints its prefix, which NORVO_CMPI_ROOT names. Without
# NORVO_CMPI_ROOT the usual places are searched.
#
# Sets CmpiCpp_FOUND, CmpiCpp_INCLUDE_DIR (the folder of CmpiObjectPath.h),
# CmpiCpp_LIBRARY (the library to link: the import library on Windows),
# CmpiCpp_RUNTIME (the file loaded at run time: the shared library, or the
# DLL) and CmpiCpp_DEFINITIONS (the platform the headers are compiled for).

set(NORVO_CMPI_ROOT "" CACHE PATH "Prefix of the CMPI C++ package (scripts/cmpi-package prints one)")

# Another prefix (a new cache entry of scripts/cmpi-package) is searched anew.
if(NOT "${NORVO_CMPI_ROOT}" STREQUAL "${_NORVO_CMPI_ROOT_SEARCHED}")
    unset(CmpiCpp_INCLUDE_DIR CACHE)
    unset(CmpiCpp_LIBRARY CACHE)
    unset(CmpiCpp_RUNTIME CACHE)
    set(_NORVO_CMPI_ROOT_SEARCHED "${NORVO_CMPI_ROOT}" CACHE INTERNAL "")
endif()

if(NORVO_CMPI_ROOT)
    # The prefix as given: in a cross build too, where the search is
    # otherwise kept inside the cross prefixes.
    set(_cmpi_search NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    set(_cmpi_include_hints ${NORVO_CMPI_ROOT}/include)
    set(_cmpi_library_hints ${NORVO_CMPI_ROOT}/lib ${NORVO_CMPI_ROOT}/lib64)
else()
    set(_cmpi_search "")
    set(_cmpi_include_hints "")
    set(_cmpi_library_hints "")
endif()

find_path(CmpiCpp_INCLUDE_DIR CmpiObjectPath.h
          PATHS ${_cmpi_include_hints} PATH_SUFFIXES cmpi ${_cmpi_search})
find_library(CmpiCpp_LIBRARY NAMES cmpiCppImpl
             PATHS ${_cmpi_library_hints} ${_cmpi_search})

if(WIN32)
    # mingw-w64's libtool names the DLL after the library and its interface
    # number; the import library is what links.
    get_filename_component(_cmpi_prefix "${CmpiCpp_LIBRARY}" DIRECTORY)
    find_file(CmpiCpp_RUNTIME NAMES libcmpiCppImpl-0.dll cmpiCppImpl.dll
              PATHS ${_cmpi_prefix}/../bin ${_cmpi_prefix} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    # The headers know one Windows platform, written for Visual C++; it
    # chooses dllimport for the classes, __stdcall threads and _stricmp.
    # mingw-w64 has its own timespec, and the headers use __int64 before any
    # system header defines it (scripts/cmpi-package builds the DLL alike).
    set(CmpiCpp_DEFINITIONS CMPI_PLATFORM_WIN32_IX86_MSVC)
    if(NOT MSVC)
        list(APPEND CmpiCpp_DEFINITIONS HAVE_STRUCT_TIMESPEC "__int64=long long")
    endif()
else()
    if(CmpiCpp_LIBRARY)
        get_filename_component(CmpiCpp_RUNTIME "${CmpiCpp_LIBRARY}" REALPATH)
    endif()
    # Without it the factory functions of a provider built with hidden
    # symbols are hidden too, and the thread key is not pthread's.
    set(CmpiCpp_DEFINITIONS CMPI_PLATFORM_LINUX_GENERIC_GNU)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(CmpiCpp
    REQUIRED_VARS CmpiCpp_INCLUDE_DIR CmpiCpp_LIBRARY CmpiCpp_RUNTIME
    REASON_FAILURE_MESSAGE
        "the CMPI C++ package is built by scripts/cmpi-package, then pass -DNORVO_CMPI_ROOT=\"$(scripts/cmpi-package)\"")
mark_as_advanced(CmpiCpp_INCLUDE_DIR CmpiCpp_LIBRARY CmpiCpp_RUNTIME)
