// A provider-style program built against the installed libraries: it reads
// the CIM object path it is given, finds its NAS in the inventory, gets its
// client and calls an operation, catching the libraries' exceptions by type
// across the boundary.
//
//   ZARN_REGISTRY_FILE=<registry file> consumer <system name>
//
// The management service listens on 127.0.0.1:11169.
#include <CmpiObjectPath.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <dorvi/dorvi.h>
#include <norvo/norvo.h>

namespace {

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
    if (argc != 2) {
        std::cerr << "usage: consumer <system name>\n";
        return 2;
    }
    if (!RefusesAReleaseBeforeInit() || !RefusesAMalformedSystemName()) {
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
