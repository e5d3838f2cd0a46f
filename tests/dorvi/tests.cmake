
# The CMPI classes on the tests' broker, and the iSCSI and status helpers of
# libdorviutil.
norvo_add_test(cmpi_test_broker_test
    SOURCES dorvi/cmpi_test_broker_test.cpp
    LIBS cmpi_test_broker)
norvo_add_test(iscsi_utility_test
    SOURCES dorvi/iscsi_utility_test.cpp
    LIBS dorviutil cmpi_test_broker)
norvo_add_test(status_utility_test
    SOURCES dorvi/status_utility_test.cpp
    LIBS dorviutil cmpi_test_broker)

# --- Platform layer, password codec, inventory, client registry, CMPI helpers ---
# White-box tests link the library's objects; the others link the shared
# library. ZARN_REGISTRY_FILE is set before the library loads: the files that
# name a data folder are configured into the build tree, so that no folder of
# this machine is written into the sources.
set(DORVI_TEST_DATA ${CMAKE_CURRENT_SOURCE_DIR}/dorvi/data)
norvo_host_path(DORVI_TEST_INVENTORY_DIR "${DORVI_TEST_DATA}/inventory")
string(REPLACE "\\" "\\\\" DORVI_TEST_INVENTORY_DIR "${DORVI_TEST_INVENTORY_DIR}")
string(REPLACE "\"" "\\\"" DORVI_TEST_INVENTORY_DIR "${DORVI_TEST_INVENTORY_DIR}")
configure_file(dorvi/data/inventory.reg.in ${CMAKE_CURRENT_BINARY_DIR}/dorvi/inventory.reg @ONLY)
set(DORVI_INVENTORY_REGISTRY ZARN_REGISTRY_FILE=${CMAKE_CURRENT_BINARY_DIR}/dorvi/inventory.reg)
set(DORVI_NO_REGISTRY ZARN_REGISTRY_FILE=${CMAKE_CURRENT_BINARY_DIR}/dorvi/no-such-registry.reg)

# The registry file stands in for the registry on other hosts only; Windows
# builds do not have it.
if(NOT WIN32)
    norvo_add_test(registry_file_test
        SOURCES dorvi/registry_file_test.cpp
        LIBS dorviutil_objects
        ENV ${DORVI_NO_REGISTRY})
    target_include_directories(registry_file_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

norvo_add_test(windows_utility_test
    SOURCES dorvi/windows_utility_test.cpp dorvi/product_key.cpp
    LIBS dorviutil_objects
    ENV ${DORVI_NO_REGISTRY})
target_include_directories(windows_utility_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(windows_utility_test PRIVATE "DORVI_TEST_DATA_DIR=\"${DORVI_TEST_DATA}\"")

norvo_add_test(codec_test
    SOURCES dorvi/codec_test.cpp
    LIBS dorviutil_objects
    ENV ZARN_REGISTRY_FILE=${DORVI_TEST_DATA}/password_key_empty.reg)

# The password key read at load: one process per registry file.
foreach(dorvi_variant IN ITEMS Custom Number Absent)
    if(dorvi_variant STREQUAL "Custom")
        set(dorvi_registry ${DORVI_TEST_DATA}/password_key.reg)
        set(dorvi_key "K3y!")
        set(dorvi_stored "OFYaUy5H")
    elseif(dorvi_variant STREQUAL "Number")
        set(dorvi_registry ${DORVI_TEST_DATA}/password_key_dword.reg)
        set(dorvi_key "Vurel Kompa, Ltda.")
        set(dorvi_stored "JRARFwlU")
    else()
        set(dorvi_registry ${CMAKE_CURRENT_BINARY_DIR}/dorvi/no-such-registry.reg)
        set(dorvi_key "Vurel Kompa, Ltda.")
        set(dorvi_stored "JRARFwlU")
    endif()
    string(TOLOWER ${dorvi_variant} dorvi_target)
    set(dorvi_target codec_key_${dorvi_target}_test)
    norvo_add_test(${dorvi_target}
        SOURCES dorvi/codec_key_test.cpp
        LIBS dorviutil_objects
        ENV ZARN_REGISTRY_FILE=${dorvi_registry})
    target_compile_definitions(${dorvi_target} PRIVATE
        "EXPECTED_PASSWORD_KEY=\"${dorvi_key}\"" "STORED_SECRET=\"${dorvi_stored}\""
        PASSWORD_KEY_SUITE=PasswordKey${dorvi_variant}Test)
endforeach()

norvo_add_test(nas_test
    SOURCES dorvi/nas_test.cpp
    LIBS dorviutil_objects
    ENV ${DORVI_NO_REGISTRY})
target_include_directories(nas_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

norvo_add_test(inventory_test
    SOURCES dorvi/inventory_test.cpp
    LIBS dorviutil_objects
    ENV ${DORVI_NO_REGISTRY})
target_include_directories(inventory_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

norvo_add_test(nas_list_test
    SOURCES dorvi/nas_list_test.cpp
    LIBS dorviutil
    ENV ${DORVI_INVENTORY_REGISTRY})

norvo_add_test(late_registry_test
    SOURCES dorvi/late_registry_test.cpp dorvi/product_key.cpp
    LIBS dorviutil
    ENV ${DORVI_NO_REGISTRY})

norvo_add_test(cmpi_utility_test
    SOURCES dorvi/cmpi_utility_test.cpp
    LIBS dorviutil cmpi_test_broker
    ENV ${DORVI_INVENTORY_REGISTRY})

norvo_add_test(client_registry_test SERVICE
    SOURCES dorvi/client_registry_test.cpp
    LIBS dorviutil cmpi_test_broker norvo_fake_service glog::glog
    ENV ${DORVI_INVENTORY_REGISTRY})
