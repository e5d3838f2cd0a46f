// Uses both installed libraries the way a CIM provider does: through their
// umbrella headers, catching their exceptions by type across the boundary.
#include <iostream>

#include <dorvi/dorvi.h>
#include <norvo/norvo.h>

int main() {
    zarn::norvo::NorvoFactoryXmlRpc factory("10.0.0.1", 8080, zarn::norvo::Protocol::Http, "admin",
                                            "pw");
    std::unique_ptr<zarn::norvo::Norvo> client = factory.CreateNorvo();
    try {
        client->Release();  // not initialised: refused without traffic
        std::cerr << "Release did not throw\n";
        return 1;
    } catch (const zarn::norvo::Exception& e) {
        std::cout << "client: " << e.what() << "\n";
    }
    try {
        zarn::dorvi::util::GetProgramDataPath();  // the registry file is absent
        std::cerr << "GetProgramDataPath did not throw\n";
        return 1;
    } catch (const zarn::dorvi::WindowsApiException& e) {
        std::cout << "support: " << e.what() << " (" << e.errorCode << ")\n";
    }
    return 0;
}
