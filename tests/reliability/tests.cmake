# Reliability and security: faults of the management service, concurrency,
# load, library life cycle and secrets. Included from tests/CMakeLists.txt.
#
# Tests of the ThreadSanitizer stage carry LABEL concurrency (see norvo_add_test).

set(RELIABILITY_NO_REGISTRY
    ZARN_REGISTRY_FILE=${CMAKE_CURRENT_BINARY_DIR}/reliability/no-such-registry.reg)

# On Windows the tests of the fake service script the Linux program from Wine
# (see norvo_add_test).
norvo_add_test(fault_test SERVICE
    SOURCES reliability/fault_test.cpp
    LIBS norvoclient norvo_fake_service)

# The service at the level of the socket, for faults of HTTP itself. Its own
# Winsock code serves from inside a Windows test under Wine too.
add_library(norvo_raw_service STATIC reliability/raw_service.cpp)
target_compile_features(norvo_raw_service PUBLIC cxx_std_17)
target_include_directories(norvo_raw_service PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(norvo_raw_service PUBLIC Threads::Threads $<$<BOOL:${WIN32}>:ws2_32>
                                        PRIVATE norvo_warnings)

norvo_add_test(wire_fault_test SERVICE
    SOURCES reliability/wire_fault_test.cpp
    LIBS norvoclient norvo_raw_service)

# The peak memory of one call, one process per measurement: read from /proc,
# a Linux test.
if(NOT WIN32)
    add_executable(reply_peak reliability/reply_peak_main.cpp)
    target_link_libraries(reply_peak PRIVATE norvoclient norvo_raw_service norvo_warnings)
    norvo_add_test(reply_peak_test SERVICE
        SOURCES reliability/reply_peak_test.cpp
        LIBS Threads::Threads
        TIMEOUT 600)
    target_compile_definitions(reply_peak_test PRIVATE "REPLY_PEAK=\"$<TARGET_FILE:reply_peak>\"")
    target_include_directories(reply_peak_test PRIVATE ${PROJECT_SOURCE_DIR}/include)
    add_dependencies(reply_peak_test reply_peak)
endif()

# Built from the library's objects: its clients are given a short deadline.
norvo_add_test(deadline_test SERVICE
    SOURCES reliability/deadline_test.cpp
    LIBS norvoclient_objects norvo_fake_service)
if(WIN32 AND TARGET deadline_test)
    target_link_libraries(deadline_test PRIVATE ws2_32)  # its silent listener
endif()

norvo_add_test(load_test SERVICE
    SOURCES reliability/load_test.cpp
    LIBS norvoclient norvo_fake_service
    TIMEOUT 1200)
if(WIN32 AND TARGET load_test)
    # The working set, where Linux reads /proc.
    target_sources(load_test PRIVATE windows/resident_bytes.cpp)
    target_link_libraries(load_test PRIVATE psapi)
endif()

# The life cycle through dlopen: the Windows build has a life-cycle test of
# its own (tests/windows).
if(NOT WIN32)
    # The lifecycle test's glog writes into the build tree; the test sets
    # GLOG_log_dir itself, since a test's ENV can hold one variable only.
    set(RELIABILITY_LOG_DIR ${CMAKE_CURRENT_BINARY_DIR}/reliability/logs)
    file(MAKE_DIRECTORY ${RELIABILITY_LOG_DIR})

    # Loads the support library by itself: it links neither library.
    norvo_add_test(lifecycle_test SERVICE
        SOURCES reliability/lifecycle_test.cpp
        LIBS norvo_fake_service ${CMAKE_DL_LIBS}
        ENV ${RELIABILITY_NO_REGISTRY}
        TIMEOUT 600)
    target_include_directories(lifecycle_test PRIVATE ${PROJECT_SOURCE_DIR}/include)
    target_compile_definitions(lifecycle_test PRIVATE "DORVIUTIL_PATH=\"$<TARGET_FILE:dorviutil>\""
                                                      "RELIABILITY_LOG_DIR=\"${RELIABILITY_LOG_DIR}\"")
    add_dependencies(lifecycle_test dorviutil)
endif()

# The registry's registrations at nas-simulator, restarted under the client:
# the Linux simulator, stopped and started by the test itself.
if(NOT WIN32)
    norvo_add_test(registration_lifecycle_test SERVICE
        SOURCES reliability/registration_lifecycle_test.cpp
        LIBS nas_simulator_testing provider_walk_inventory dorviutil norvoclient
        ENV ${RELIABILITY_NO_REGISTRY})
endif()

norvo_add_test(client_concurrency_test SERVICE
    SOURCES reliability/client_concurrency_test.cpp
    LIBS norvoclient norvo_fake_service glog::glog
    LABEL concurrency)

# reliability_registry_file(<file> <folder>): writes a registry file whose
# "ProgramData" value names <folder>, so that no folder of this machine is
# written into the sources.
function(reliability_registry_file file folder)
    norvo_host_path(folder "${folder}")
    string(REPLACE "\\" "\\\\" escaped "${folder}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    file(CONFIGURE OUTPUT ${file}
         CONTENT "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n\"ProgramData\"=\"@escaped@\"\n"
         @ONLY)
endfunction()

# A data folder of the build tree that the inventory test rewrites.
set(RELIABILITY_DATA_DIR ${CMAKE_CURRENT_BINARY_DIR}/reliability/data)
reliability_registry_file(${CMAKE_CURRENT_BINARY_DIR}/reliability/data.reg ${RELIABILITY_DATA_DIR})

norvo_add_test(dorvi_concurrency_test SERVICE
    SOURCES reliability/dorvi_concurrency_test.cpp
    LIBS dorviutil norvo_fake_service
    ENV ZARN_REGISTRY_FILE=${CMAKE_CURRENT_BINARY_DIR}/reliability/data.reg
    LABEL concurrency)
norvo_host_path(RELIABILITY_DATA_DIR_OF_TEST "${RELIABILITY_DATA_DIR}")
string(REPLACE "\\" "\\\\" RELIABILITY_DATA_DIR_OF_TEST "${RELIABILITY_DATA_DIR_OF_TEST}")
target_compile_definitions(dorvi_concurrency_test PRIVATE
    "RELIABILITY_DATA_DIR=\"${RELIABILITY_DATA_DIR_OF_TEST}\"")

# The marker password's inventory lives in the sources, read only.
reliability_registry_file(${CMAKE_CURRENT_BINARY_DIR}/reliability/secrets.reg
                          ${CMAKE_CURRENT_SOURCE_DIR}/reliability/data/secrets)
norvo_add_test(secrets_test SERVICE
    SOURCES reliability/secrets_test.cpp
    LIBS dorviutil norvo_fake_service glog::glog
    ENV ZARN_REGISTRY_FILE=${CMAKE_CURRENT_BINARY_DIR}/reliability/secrets.reg)

# Replaces the global allocation functions: a process of its own, built from
# the library's objects (the codec is internal).
norvo_add_test(password_wipe_test
    SOURCES reliability/password_wipe_test.cpp
    LIBS dorviutil_objects
    ENV ${RELIABILITY_NO_REGISTRY})

# The secrets check over the demo road: the simulated NAS, the example provider
# walk and norvoctl, a marker password accepted once and refused once. A
# Linux road: the Linux simulator, provider_walk and norvoctl, and a shell
# script.
if(NOT WIN32 AND EXISTS ${PROJECT_SOURCE_DIR}/examples/provider_walk/CMakeLists.txt AND
   EXISTS ${PROJECT_SOURCE_DIR}/tools/nas-simulator/CMakeLists.txt AND
   EXISTS ${PROJECT_SOURCE_DIR}/tools/norvoctl/CMakeLists.txt)
    add_test(NAME reliability.secrets_demo_road
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/reliability/secrets_demo_road.sh
                     ${PROJECT_SOURCE_DIR}/examples/provider_walk/with-simulated-nas
                     $<TARGET_FILE:nas-simulator> $<TARGET_FILE:write-inventory>
                     $<TARGET_FILE:provider_walk> $<TARGET_FILE:norvoctl>
                     ${PROJECT_SOURCE_DIR}/examples/nas-state.json
                     ${CMAKE_CURRENT_BINARY_DIR}/reliability/demo-road)
    set_tests_properties(reliability.secrets_demo_road PROPERTIES
        RESOURCE_LOCK management_service_port LABELS reliability TIMEOUT 300)
endif()

# --- Fuzzing ---
option(NORVO_BUILD_FUZZ "Build the libFuzzer targets (Clang only)" OFF)
# libFuzzer does not exist for mingw-w64.
if(NORVO_BUILD_FUZZ AND NOT WIN32)
    add_subdirectory(fuzz)
endif()
