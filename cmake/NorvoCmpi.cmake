# The CMPI C++ object classes the support library is written against: the
# SBLIM CMPI C++ package (see FindCmpiCpp.cmake). Its objects cross the
# support library's interface by reference, so a provider and the library
# must be built on the same classes; the package is installed with the
# libraries, and Norvo::cmpi (the CMake package) and dorviutil.pc hand a
# provider its headers, its platform define and libcmpiCppImpl.
find_package(CmpiCpp REQUIRED)

get_filename_component(_cmpi_library_name "${CmpiCpp_LIBRARY}" NAME)
add_library(cmpi_binding INTERFACE)
target_include_directories(cmpi_binding SYSTEM INTERFACE
    $<BUILD_INTERFACE:${CmpiCpp_INCLUDE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/cmpi>)
target_compile_definitions(cmpi_binding INTERFACE ${CmpiCpp_DEFINITIONS})
target_link_libraries(cmpi_binding INTERFACE
    $<BUILD_INTERFACE:${CmpiCpp_LIBRARY}>
    $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/${_cmpi_library_name}>)
set_target_properties(cmpi_binding PROPERTIES EXPORT_NAME cmpi)
add_library(Norvo::cmpi ALIAS cmpi_binding)
install(TARGETS cmpi_binding EXPORT NorvoTargets)

# The flags of dorviutil.pc for the same. A flag of pkg-config's output is
# one word: mingw-w64's "__int64=long long" is given as GCC's own name of the
# same type.
list(TRANSFORM CmpiCpp_DEFINITIONS REPLACE "^__int64=long long$" "__int64=__INT64_TYPE__"
     OUTPUT_VARIABLE _cmpi_pc_definitions)
list(TRANSFORM _cmpi_pc_definitions PREPEND "-D")
list(JOIN _cmpi_pc_definitions " " _cmpi_pc_definitions)
set(NORVO_CMPI_PC_CFLAGS "-I\${includedir}/cmpi ${_cmpi_pc_definitions}")
set(NORVO_CMPI_PC_LIBS "-lcmpiCppImpl")

file(GLOB _cmpi_headers "${CmpiCpp_INCLUDE_DIR}/*.h")
install(FILES ${_cmpi_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/cmpi)
if(WIN32)
    install(FILES ${CmpiCpp_LIBRARY} DESTINATION ${CMAKE_INSTALL_LIBDIR})
    install(FILES ${CmpiCpp_RUNTIME} DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
    # The development link, the SONAME's link and the library, links kept.
    get_filename_component(_cmpi_library_dir "${CmpiCpp_LIBRARY}" DIRECTORY)
    file(GLOB _cmpi_libraries "${_cmpi_library_dir}/libcmpiCppImpl.so*")
    install(FILES ${_cmpi_libraries} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
