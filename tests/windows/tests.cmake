# Tests of the Windows build only. Included from tests/CMakeLists.txt.

# Each DLL exports what its version script lists for the ELF library, and
# nothing else. A DLL exports no type names ("typeinfo name"): Windows
# modules compare type information by the name it holds. The CMPI classes'
# types, CmpiStatus too, belong to the CMPI package's DLL and are one type
# across modules by that name.
find_program(NORVO_MINGW_OBJDUMP x86_64-w64-mingw32-objdump REQUIRED)
find_program(NORVO_MINGW_CXXFILT x86_64-w64-mingw32-c++filt REQUIRED)
foreach(library_and_script IN ITEMS "norvoclient;src/norvoclient.map"
                                    "dorviutil;libs/DorviUtility/dorviutil.map")
    list(GET library_and_script 0 library)
    list(GET library_and_script 1 script)
    add_test(NAME windows.exports_${library}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/exports_test.sh
                     ${NORVO_MINGW_OBJDUMP} ${NORVO_MINGW_CXXFILT} $<TARGET_FILE:${library}>
                     ${PROJECT_SOURCE_DIR}/${script}
                     "typeinfo?name?for?*" "typeinfo?for?CmpiStatus")
endforeach()

# The export tables against their committed baseline: nothing of it may go.
foreach(library IN ITEMS norvoclient dorviutil)
    add_test(NAME windows.abi_exports_${library}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/abi_exports_test.sh
                     ${NORVO_MINGW_OBJDUMP} $<TARGET_FILE:${library}>
                     ${PROJECT_SOURCE_DIR}/abi/windows/lib${library}.dll.exports)
endforeach()
# ... and the check fails when a name of the baseline is gone.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/windows/gone.exports "_ZN4zarn5norvo14RemovedMemberEv\n")
add_test(NAME windows.abi_exports_self_test
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/abi_exports_test.sh
                 ${NORVO_MINGW_OBJDUMP} $<TARGET_FILE:norvoclient>
                 ${CMAKE_CURRENT_BINARY_DIR}/windows/gone.exports)
set_tests_properties(windows.abi_exports_self_test PROPERTIES
                     PASS_REGULAR_EXPRESSION "are gone:\n  \\[D\\] _ZN4zarn5norvo14RemovedMemberEv")

# A provider that includes <windows.h> before or after the library's headers.
norvo_add_test(class_name_windows_header_test
    SOURCES windows/class_name_windows_first_test.cpp windows/class_name_windows_after_test.cpp
    LIBS dorviutil cmpi_test_broker)

# Loads the support library by itself: it links neither library.
norvo_add_test(windows_lifecycle_test REGISTRY
    SOURCES windows/lifecycle_test.cpp
    LIBS psapi
    TIMEOUT 600)
target_compile_definitions(windows_lifecycle_test PRIVATE
    "DORVIUTIL_NAME=\"$<TARGET_FILE_NAME:dorviutil>\""
    "NORVOCLIENT_NAME=\"$<TARGET_FILE_NAME:norvoclient>\"")
add_dependencies(windows_lifecycle_test dorviutil)

# The client library's reads and registration against the Linux simulator,
# the tests of the Linux build; with_simulator starts the simulator around
# each test program.
if(NORVO_LINUX_SIMULATOR)
    norvo_add_test(windows_client_over_simulator_test SERVICE
        SOURCES simulator/client_test.cpp windows/simulator_outside.cpp
        LIBS norvoclient
        WRAPPER ${CMAKE_CURRENT_SOURCE_DIR}/windows/with_simulator ${NORVO_LINUX_SIMULATOR}
                ${PROJECT_SOURCE_DIR}/examples/nas-state.json)
endif()

# The provider walk's Windows program under Wine against the Linux simulator,
# with the data folder in the registry of the Wine prefix: the checks of the
# Linux end-to-end test.
if(NORVO_LINUX_SIMULATOR AND NORVO_LINUX_WRITE_INVENTORY)
    file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/windows/provider_walk
         CONTENT "#!/bin/sh\nexec ${PROJECT_SOURCE_DIR}/examples/provider_walk/on-wine $<TARGET_FILE:provider_walk> \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
    add_test(NAME windows.provider_walk
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/provider_walk_test.sh
                     ${PROJECT_SOURCE_DIR}/examples/provider_walk/with-simulated-nas
                     ${NORVO_LINUX_SIMULATOR} ${NORVO_LINUX_WRITE_INVENTORY}
                     ${CMAKE_CURRENT_BINARY_DIR}/windows/provider_walk
                     ${PROJECT_SOURCE_DIR}/examples/nas-state.json)
    set_tests_properties(windows.provider_walk PROPERTIES
        RESOURCE_LOCK "management_service_port;windows_registry"
        ENVIRONMENT "NORVO_WINE64=${NORVO_WINE64}" TIMEOUT 300)
endif()

# norvoctl.exe under Wine, through the registry of the Wine prefix, against
# the Linux simulator.
if(TARGET norvoctl AND NORVO_LINUX_SIMULATOR AND NORVO_LINUX_WRITE_INVENTORY)
    add_test(NAME windows.norvoctl
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/norvoctl_test.sh
                     ${PROJECT_SOURCE_DIR}/examples/provider_walk/with-simulated-nas
                     ${NORVO_LINUX_SIMULATOR} ${NORVO_LINUX_WRITE_INVENTORY}
                     ${PROJECT_SOURCE_DIR}/examples/nas-state.json
                     ${PROJECT_SOURCE_DIR}/examples/provider_walk/on-wine
                     $<TARGET_FILE:norvoctl>)
    set_tests_properties(windows.norvoctl PROPERTIES
        RESOURCE_LOCK "management_service_port;windows_registry"
        ENVIRONMENT "NORVO_WINE64=${NORVO_WINE64}" TIMEOUT 300)
endif()
