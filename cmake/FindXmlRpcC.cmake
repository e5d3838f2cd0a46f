# Finds the C++ client and server libraries of xmlrpc-c. Debian ships neither a
# CMake package nor a pkg-config file for them, only xmlrpc-c-config.
#
# Imported targets:
#   XmlRpcC::client   the C++ client (libxmlrpc_client++ and what it needs)
#   XmlRpcC::server   the C++ Abyss server (libxmlrpc_server_abyss++ ...)

find_program(XMLRPCC_CONFIG_EXECUTABLE xmlrpc-c-config)
find_path(XmlRpcC_INCLUDE_DIR xmlrpc-c/client.hpp)

function(_xmlrpcc_libs out)
    execute_process(COMMAND ${XMLRPCC_CONFIG_EXECUTABLE} ${ARGN} --libs
                    OUTPUT_VARIABLE _flags OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(_flags UNIX_COMMAND "${_flags}")
    set(_libs)
    foreach(_flag IN LISTS _flags)
        # xmlrpc-c-config names -lcurl, which only links with a libcurl
        # development package; the curl transport lives inside xmlrpc-c's own
        # libraries, so it is not needed.
        if(_flag MATCHES "^-l(.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "curl")
            list(APPEND _libs ${CMAKE_MATCH_1})
        endif()
    endforeach()
    set(${out} ${_libs} PARENT_SCOPE)
endfunction()

if(XMLRPCC_CONFIG_EXECUTABLE)
    execute_process(COMMAND ${XMLRPCC_CONFIG_EXECUTABLE} --version
                    OUTPUT_VARIABLE XmlRpcC_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
    _xmlrpcc_libs(XmlRpcC_CLIENT_LIBRARIES c++2 client)
    _xmlrpcc_libs(XmlRpcC_SERVER_LIBRARIES c++2 abyss-server)
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(XmlRpcC
    REQUIRED_VARS XMLRPCC_CONFIG_EXECUTABLE XmlRpcC_INCLUDE_DIR XmlRpcC_CLIENT_LIBRARIES
    VERSION_VAR XmlRpcC_VERSION)

if(XmlRpcC_FOUND AND NOT TARGET XmlRpcC::client)
    add_library(XmlRpcC::client INTERFACE IMPORTED)
    set_target_properties(XmlRpcC::client PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${XmlRpcC_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "${XmlRpcC_CLIENT_LIBRARIES}")
    add_library(XmlRpcC::server INTERFACE IMPORTED)
    set_target_properties(XmlRpcC::server PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${XmlRpcC_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "${XmlRpcC_SERVER_LIBRARIES};Threads::Threads")
endif()
