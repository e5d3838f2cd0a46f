// A provider-style program built against the installed libraries: it reads
// the CIM object path it is given, finds its NAS in the inventory, gets its
// client and calls an operation, catching the libraries' exceptions by type
// across the boundary. Then it loads a provider library built the same way as
// a broker does: by its factory function's name.
//
//   ZARN_REGISTRY_FILE=<registry file> consumer <system name> <provider library>
//
// The management service listens on 127.0.0.1:11169. The CMPI objects are
// made by the tests' broker (cmpi_test_broker.cpp), built into the program.
#include <CmpiObjectPath.h>
#include <cmpift.h>

#include <dlfcn.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <dorvi/dorvi.h>
#include <norvo/norvo.h>

#include "cmpi_test_broker.h"

namespace {

// The provider's factory function is found and makes its method MI.
bool LoadsTheProvider(const char* library) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::cerr << "the provider does not load: " << dlerror() << "\n";
        return false;
    }
    using Factory = CMPIMethodMI* (*)(const CMPIBroker*, const CMPIContext*, CMPIStatus*);
    auto factory = reinterpret_cast<Factory>(dlsym(handle, "NorvoConsumer_Create_MethodMI"));
    if (factory == nullptr) {
        std::cerr << "the provider exports no NorvoConsumer_Create_MethodMI\n";
        return false;
    }
    CMPIContext context{};
    CMPIStatus status{CMPI_RC_OK, nullptr};
    const CMPIMethodMI* mi = factory(zarn::testing::CmpiTestBroker(), &context, &status);
    if (mi == nullptr || mi->ft == nullptr ||
        std::string(mi->ft->miName) != "methodNorvoConsumer") {
        std::cerr << "the provider's factory made no method MI\n";
        return false;
    }
    std::cout << "provider library: " << mi->ft->miName << "\n";
    return true;
}

// A failure of the support library's own, by its type: a malformed name.
bool RefusesAMalformedSystemName() {
    CmpiObjectPath path("root/zarn", "ZARN_StorageVolume");
    path.setKey("SystemName", CmpiData("zarn:lower-case"));
    try {
        zarn::dorvi::util::GetNas(path);
    } catch (const zarn::dorvi::Exception& e) {
        std::cout << "support: " << e.what() << "\n";
        return true;
    }
    std::cerr << "a malformed system name was accepted\n";
    return false;
}

// A failure of the client library's own, by its type, without traffic.
bool RefusesAReleaseBeforeInit() {
    zarn::norvo::NorvoFactoryXmlRpc factory("10.0.0.1", 8080, zarn::norvo::Protocol::Http, "admin",
                                            "pw");
    std::unique_ptr<zarn::norvo::Norvo> client = factory.CreateNorvo();
    try {
        client->Release();
    } catch (const zarn::norvo::Exception& e) {
        std::cout << "client: " << e.what() << "\n";
        return true;
    }
    std::cerr << "Release did not throw\n";
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: consumer <system name> <provider library>\n";
        return 2;
    }
    if (!RefusesAReleaseBeforeInit() || !RefusesAMalformedSystemName() ||
        !LoadsTheProvider(argv[2])) {
        return 1;
    }
    try {
        CmpiObjectPath path("root/zarn", "ZARN_StorageVolume");
        path.setKey("SystemName", CmpiData(argv[1]));
        const zarn::dorvi::Nas& nas = zarn::dorvi::util::GetNas(path);
        zarn::norvo::Norvo& client = zarn::dorvi::util::GetNorvo(path);
        const std::vector<zarn::norvo::LunInfo> luns = client.GetLunList();
        if (luns.empty()) {
            std::cerr << "the NAS reports no LUN\n";
            return 1;
        }
        std::cout << "provider: " << zarn::dorvi::util::GetSystemName(nas) << " at "
                  << nas.connectionInfo << " has " << luns.size() << " LUNs; LUN "
                  << luns.front().lunIndex << " " << luns.front().lunName
                  << " has OperationalStatus "
                  << zarn::dorvi::util::GetOperationalStatus(luns.front()) << "\n";
    } catch (const zarn::norvo::NorvoException& e) {
        std::cerr << "service refusal: " << e.what() << "\n";
        return 1;
    } catch (const zarn::dorvi::Exception& e) {
        std::cerr << "support library: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "failure: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
