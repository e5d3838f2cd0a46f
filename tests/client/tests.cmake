# Tests of libnorvoclient. White-box tests of the value layer and the decoders
# link the library's objects; tests of the public interface link the shared
# library and talk to the fake service.

norvo_add_test(xmlrpc_value_test
    SOURCES client/xmlrpc_value_test.cpp client/text_numbers_test.cpp
    LIBS norvoclient_objects)

# The requests as an independent XML-RPC parser reads them.
norvo_add_test(request_writer_test
    SOURCES client/request_writer_test.cpp
    LIBS norvoclient_objects XmlRpcC::client)

norvo_add_test(norvo_client_test SERVICE
    SOURCES client/norvo_client_test.cpp
    LIBS norvoclient norvo_fake_service)

norvo_add_test(factory_test
    SOURCES client/factory_test.cpp
    LIBS norvoclient glog::glog)

norvo_add_test(storage_decoders_test
    SOURCES client/pool_decoders_test.cpp client/lun_decoders_test.cpp
    LIBS norvoclient_objects)

norvo_add_test(iscsi_decoders_test
    SOURCES client/iscsi_decoders_test.cpp
    LIBS norvoclient_objects)

norvo_add_test(disk_decoders_test
    SOURCES client/disk_decoders_test.cpp
    LIBS norvoclient_objects)

norvo_add_test(system_decoders_test
    SOURCES client/system_decoders_test.cpp
    LIBS norvoclient_objects)

norvo_add_test(storage_operations_test SERVICE
    SOURCES client/storage_operations_test.cpp
    LIBS norvoclient norvo_fake_service)

norvo_add_test(iscsi_operations_test SERVICE
    SOURCES client/iscsi_operations_test.cpp
    LIBS norvoclient norvo_fake_service)

norvo_add_test(system_operations_test SERVICE
    SOURCES client/system_operations_test.cpp
    LIBS norvoclient norvo_fake_service)

norvo_add_test(reply_parser_test
    SOURCES client/reply_parser_test.cpp client/scalar_texts_test.cpp
    LIBS norvoclient_objects)

# The reply scanner against the reply parser on expat: fixtures, every bench
# reply and the fuzz corpora with a fixed set of their mutants. The bench
# replies are written with xmlrpc-c, a Linux peer only.
if(NOT WIN32)
    norvo_add_test(reply_scanner_test
        SOURCES client/reply_scanner_test.cpp ${PROJECT_SOURCE_DIR}/bench/replies.cpp
        LIBS norvo_expat_reply_parser norvoclient_objects XmlRpcC::client)
    target_include_directories(reply_scanner_test PRIVATE ${PROJECT_SOURCE_DIR}/bench)
    target_compile_definitions(reply_scanner_test
        PRIVATE NORVO_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus")
endif()
