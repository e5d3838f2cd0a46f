# norvoctl run as a host runs it, against nas-simulator on 127.0.0.1:11169
# (every test holds the SERVICE lock), with data folders and registry files
# that the tests write.

norvo_add_test(norvoctl_test SERVICE
    SOURCES norvoctl/norvoctl_support.cpp
            norvoctl/reads_test.cpp
            norvoctl/writes_test.cpp
            norvoctl/failures_test.cpp
    LIBS nas_simulator_testing provider_walk_inventory)
target_compile_definitions(norvoctl_test PRIVATE NORVOCTL_PATH="$<TARGET_FILE:norvoctl>")
add_dependencies(norvoctl_test norvoctl)

# cmake --install puts norvoctl into bin/ beside the libraries it loads.
add_test(NAME norvoctl.installed
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/norvoctl/installed_test.sh
                 ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/norvoctl-installed
                 ${PROJECT_SOURCE_DIR}/examples/provider_walk/with-simulated-nas
                 $<TARGET_FILE:nas-simulator> $<TARGET_FILE:write-inventory>
                 ${PROJECT_SOURCE_DIR}/examples/nas-state.json)
set_tests_properties(norvoctl.installed PROPERTIES
                     TIMEOUT 300 RESOURCE_LOCK management_service_port)

# The hints of failures, on norvoctl's own failure code.
norvo_add_test(norvoctl_failure_hint_test
    SOURCES norvoctl/failure_hint_test.cpp ${PROJECT_SOURCE_DIR}/tools/norvoctl/failure.cpp
    LIBS Norvo::dorviutil Norvo::norvoclient nlohmann_json::nlohmann_json)
target_include_directories(norvoctl_failure_hint_test PRIVATE ${PROJECT_SOURCE_DIR}/tools/norvoctl)
