# What the tests inside the CIM object manager run beside the sample provider
# (tests/cimom/robustness_stage, from scripts/test-cimom): the probe provider,
# registered for those tests only, and a program with a registration of its
# own at the management service. Both in build/tests/cimom.
add_library(zarnarrayprobe MODULE cimom/probe/array_probe.cpp)
target_compile_features(zarnarrayprobe PRIVATE cxx_std_17)
target_link_libraries(zarnarrayprobe PRIVATE Norvo::dorviutil Norvo::cmpi norvo_warnings)
set_target_properties(zarnarrayprobe PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/cimom)

# The stored password is decoded with the library's own codec (its objects).
add_executable(other-program cimom/other_program.cpp)
target_link_libraries(other-program PRIVATE dorviutil_objects XmlRpcC::client norvo_warnings)
set_target_properties(other-program PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/cimom)
