# Tests of tools/nas-simulator. Each test starts the program as a child
# process on 127.0.0.1:11169 (the client library talks to no other port), so
# all of them hold the SERVICE lock.

find_package(nlohmann_json 3 REQUIRED)

add_library(nas_simulator_testing STATIC
    simulator/simulator_process.cpp
    simulator/raw_client.cpp)
target_compile_features(nas_simulator_testing PUBLIC cxx_std_17)
target_include_directories(nas_simulator_testing PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(nas_simulator_testing PRIVATE
    NAS_SIMULATOR_PATH="$<TARGET_FILE:nas-simulator>"
    NAS_EXAMPLE_STATE="${PROJECT_SOURCE_DIR}/examples/nas-state.json")
target_link_libraries(nas_simulator_testing
    PUBLIC XmlRpcC::client nlohmann_json::nlohmann_json GTest::gtest
    PRIVATE norvo_warnings)
add_dependencies(nas_simulator_testing nas-simulator)

norvo_add_test(nas_simulator_test SERVICE
    SOURCES simulator/registration_test.cpp simulator/storage_test.cpp
            simulator/iscsi_test.cpp simulator/refusal_test.cpp simulator/process_test.cpp
    LIBS nas_simulator_testing)

norvo_add_test(nas_simulator_client_test SERVICE
    SOURCES simulator/client_test.cpp
    LIBS nas_simulator_testing norvoclient)
