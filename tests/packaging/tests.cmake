# Installs the project into a scratch prefix and builds a provider-style
# consumer against it, once through the CMake package and once through
# pkg-config, then runs it against nas-simulator (which holds 127.0.0.1:11169).
foreach(method cmake pkg-config)
    add_test(NAME packaging.consumer_${method}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/consumer_test.sh
                     ${method} ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/packaging-${method}
                     ${CMAKE_CURRENT_SOURCE_DIR}/packaging/consumer
                     ${PROJECT_SOURCE_DIR}/examples/provider_walk/with-simulated-nas
                     $<TARGET_FILE:nas-simulator>
                     $<TARGET_FILE:write-inventory>
                     ${PROJECT_SOURCE_DIR}/examples/nas-state.json
                     ZARN:ZN2024A0001
                     ${PROJECT_SOURCE_DIR}/tests/support/cmpi_test_broker.cpp)
    set_tests_properties(packaging.consumer_${method} PROPERTIES
                         TIMEOUT 300 RESOURCE_LOCK management_service_port)
endforeach()

# norvoctl --version: its own version, and each library's as the loaded
# library reports it, with the SOVERSION of its SONAME.
string(REPLACE "." "\\." _version_pattern "${PROJECT_VERSION}")
add_test(NAME packaging.norvoctl_version COMMAND norvoctl --version)
set_tests_properties(packaging.norvoctl_version PROPERTIES PASS_REGULAR_EXPRESSION
    "norvoctl ${_version_pattern}\nlibnorvoclient ${_version_pattern} \\(SOVERSION ${PROJECT_VERSION_MAJOR}\\)\nlibdorviutil ${_version_pattern} \\(SOVERSION ${PROJECT_VERSION_MAJOR}\\)\n")
