# How a test of the suites becomes a test of the Windows build. Included from
# tests/CMakeLists.txt; norvo_add_test calls it for every test when WIN32.
#
# Tests that link xmlrpc-c are not built, for its sources are not to be had
# for Windows here (those that read requests back with its parser, say).
# Tests of the in-process fake service, built on its Abyss server, script the
# Linux program fake-service-remote from Wine instead (see
# support/fake_service.h), with the same source. Every process that loads the
# support library reads the product key of the registry when it loads, and
# the one registry of the Wine prefix is shared: those tests take turns
# (resource lock windows_registry), and the registry file that
# ZARN_REGISTRY_FILE names in ENV is imported into the registry for the run of
# the program (with_registry). The registry's set-up comes after the test's
# own wrapper, next to Wine.

# norvo_windows_adapt_test(<skip var> <libs var> <wrapper var> <locks var>
#                          REGISTRY <ON|OFF> ENV <VAR=value...>)
# Rewrites the test's libraries, wrapper and locks in the caller's variables;
# sets <skip var> when the test has no Windows form.
function(norvo_windows_adapt_test skip_var libs_var wrapper_var locks_var)
    cmake_parse_arguments(ARG "" "REGISTRY" "ENV" ${ARGN})
    set(libs ${${libs_var}})
    set(wrapper ${${wrapper_var}})
    set(locks ${${locks_var}})
    set(${skip_var} OFF PARENT_SCOPE)
    if(libs MATCHES "XmlRpcC::")
        set(${skip_var} ON PARENT_SCOPE)
        return()
    endif()
    if("norvo_fake_service" IN_LIST libs)
        # The test is left out when the build was given no Linux fake service.
        if(NOT NORVO_LINUX_FAKE_SERVICE)
            set(${skip_var} ON PARENT_SCOPE)
            return()
        endif()
        list(TRANSFORM libs REPLACE "^norvo_fake_service$" norvo_remote_fake_service)
        list(PREPEND wrapper ${PROJECT_SOURCE_DIR}/tests/windows/with_fake_service
             ${NORVO_LINUX_FAKE_SERVICE})
    endif()
    if(ARG_REGISTRY OR "dorviutil" IN_LIST libs OR "dorviutil_objects" IN_LIST libs)
        list(APPEND locks windows_registry)
        set(registry_file "-")
        foreach(variable IN LISTS ARG_ENV)
            if(variable MATCHES "^ZARN_REGISTRY_FILE=(.*)$")
                set(registry_file "${CMAKE_MATCH_1}")
            endif()
        endforeach()
        list(APPEND wrapper ${PROJECT_SOURCE_DIR}/tests/windows/with_registry ${registry_file})
    endif()
    set(${libs_var} ${libs} PARENT_SCOPE)
    set(${wrapper_var} ${wrapper} PARENT_SCOPE)
    set(${locks_var} ${locks} PARENT_SCOPE)
endfunction()
