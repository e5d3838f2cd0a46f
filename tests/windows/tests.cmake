# Tests of the Windows build only. Included from tests/CMakeLists.txt.

# Each DLL exports what its version script lists for the ELF library, and
# nothing else. A DLL exports no type names ("typeinfo name"): Windows
# modules compare type information by the name it holds. The header-only CMPI
# layer is exported by no module: its types, CmpiStatus too, are one type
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

# A provider that includes <windows.h> before or after the library's headers.
norvo_add_test(class_name_windows_header_test
    SOURCES windows/class_name_windows_first_test.cpp windows/class_name_windows_after_test.cpp
    LIBS dorviutil cmpi_binding)

# Loads the support library by itself: it links neither library.
norvo_add_test(windows_lifecycle_test REGISTRY
    SOURCES windows/lifecycle_test.cpp
    LIBS psapi
    TIMEOUT 600)
target_compile_definitions(windows_lifecycle_test PRIVATE
    "DORVIUTIL_NAME=\"$<TARGET_FILE_NAME:dorviutil>\""
    "NORVOCLIENT_NAME=\"$<TARGET_FILE_NAME:norvoclient>\"")
add_dependencies(windows_lifecycle_test dorviutil)
