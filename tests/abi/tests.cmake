# The ABI check's own test: a scratch library built from tests/abi/fixture,
# compared with its baseline once per deliberate change. scripts/abi-check
# compares the project's libraries themselves, after the release build.
add_test(NAME abi.check_self_test
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/abi/abi_check_test.sh
                 ${CMAKE_CXX_COMPILER} ${CMAKE_CURRENT_BINARY_DIR}/abi-self-test
                 ${CMAKE_CURRENT_SOURCE_DIR}/abi/fixture ${PROJECT_SOURCE_DIR}/scripts/lib/abi-common)
set_tests_properties(abi.check_self_test PROPERTIES TIMEOUT 120 LABELS abi)
