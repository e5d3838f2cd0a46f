# Installs the project into a scratch prefix and builds a small consumer
# against it, once through the CMake package and once through pkg-config.
foreach(method cmake pkg-config)
    add_test(NAME packaging.consumer_${method}
             COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/packaging/consumer_test.sh
                     ${method} ${PROJECT_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR}/packaging-${method}
                     ${CMAKE_CURRENT_SOURCE_DIR}/packaging/consumer)
    set_tests_properties(packaging.consumer_${method} PROPERTIES TIMEOUT 300)
endforeach()
