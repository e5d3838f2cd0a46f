# End to end: both libraries against nas-simulator, a service that follows the
# management service's contract, on the road of a CIM provider. Every test
# starts the simulator on 127.0.0.1:11169 and holds the SERVICE lock.

# provider_walk run as a host runs a provider: its exit code, its key lines,
# and what it says when a step fails.
add_test(NAME e2e.provider_walk
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/provider_walk_test.sh
                 ${PROJECT_SOURCE_DIR}/examples/provider_walk/with-simulated-nas
                 $<TARGET_FILE:nas-simulator>
                 $<TARGET_FILE:write-inventory>
                 $<TARGET_FILE:provider_walk>
                 ${PROJECT_SOURCE_DIR}/examples/nas-state.json)
set_tests_properties(e2e.provider_walk PROPERTIES
                     RESOURCE_LOCK management_service_port TIMEOUT 120)

# The same road through the libraries' calls. The library reads the registry
# when it loads: the registry file is configured into the build tree, and it
# names a data folder there that the tests fill.
set(E2E_DATA_FOLDER ${CMAKE_CURRENT_BINARY_DIR}/e2e/data)
file(MAKE_DIRECTORY ${E2E_DATA_FOLDER})
string(REPLACE "\\" "\\\\" E2E_DATA_FOLDER "${E2E_DATA_FOLDER}")
string(REPLACE "\"" "\\\"" E2E_DATA_FOLDER "${E2E_DATA_FOLDER}")
configure_file(e2e/registry.reg.in ${CMAKE_CURRENT_BINARY_DIR}/e2e/registry.reg @ONLY)

norvo_add_test(e2e_libraries_test SERVICE
    SOURCES e2e/libraries_test.cpp
    LIBS nas_simulator_testing provider_walk_inventory dorviutil norvoclient cmpi_test_broker
    ENV ZARN_REGISTRY_FILE=${CMAKE_CURRENT_BINARY_DIR}/e2e/registry.reg)
