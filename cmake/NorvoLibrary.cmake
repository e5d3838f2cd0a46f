# norvo_shared_library(<name> OBJECTS <object library> EXPORTS <version script>
#                      DESCRIPTION <text> [REQUIRES <pkg-config names>]
#                      [REQUIRES_PRIVATE <pkg-config names>]
#                      [PC_CFLAGS <flags>] [PC_LIBS <flags>]
#                      [PUBLIC <targets>] [PRIVATE <targets>])
#
# One shipped library: built from its object library, versioned, with only the
# symbols its version script names left global (ELF; a DLL exports what the
# export macros mark), installed with the CMake
# package and a pkg-config file of its own name. PC_CFLAGS and PC_LIBS are
# added to the file's Cflags and Libs.
function(norvo_shared_library name)
    cmake_parse_arguments(ARG "" "OBJECTS;EXPORTS;DESCRIPTION;PC_CFLAGS;PC_LIBS" "REQUIRES;REQUIRES_PRIVATE;PUBLIC;PRIVATE" ${ARGN})
    add_library(${name} SHARED $<TARGET_OBJECTS:${ARG_OBJECTS}>)
    add_library(Norvo::${name} ALIAS ${name})
    set_target_properties(${name} PROPERTIES
        VERSION ${PROJECT_VERSION}
        SOVERSION ${PROJECT_VERSION_MAJOR}
        EXPORT_NAME ${name})
    # What the library reports of itself (LibraryVersion, LibrarySoversion):
    # the same numbers as its file name and SONAME.
    target_compile_definitions(${ARG_OBJECTS} PRIVATE
        NORVO_VERSION="${PROJECT_VERSION}" NORVO_SOVERSION=${PROJECT_VERSION_MAJOR})
    target_compile_features(${name} PUBLIC cxx_std_17)
    target_include_directories(${name}
        PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
               $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
    # The version script applies to ELF libraries only: a DLL exports what the
    # export macros mark, and PE ld ignores the script.
    if(NORVO_GCC_LIKE AND NOT WIN32 AND NOT APPLE)
        target_link_options(${name} PRIVATE -Wl,--version-script=${ARG_EXPORTS})
        set_target_properties(${name} PROPERTIES LINK_DEPENDS ${ARG_EXPORTS})
    endif()
    if(NORVO_GCC_LIKE AND NOT APPLE)
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()

    install(TARGETS ${name} EXPORT NorvoTargets
            LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
            ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    set(PC_NAME ${name})
    set(PC_DESCRIPTION "${ARG_DESCRIPTION}")
    list(JOIN ARG_REQUIRES " " PC_REQUIRES)
    list(JOIN ARG_REQUIRES_PRIVATE " " PC_REQUIRES_PRIVATE)
    set(PC_CFLAGS "")
    set(PC_LIBS "")
    if(ARG_PC_CFLAGS)
        set(PC_CFLAGS " ${ARG_PC_CFLAGS}")
    endif()
    if(ARG_PC_LIBS)
        set(PC_LIBS " ${ARG_PC_LIBS}")
    endif()
    configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in ${PROJECT_BINARY_DIR}/${name}.pc @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
