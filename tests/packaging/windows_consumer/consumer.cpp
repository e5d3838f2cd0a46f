// A program of a Windows host built against the unpacked zip alone: it loads
// both DLLs, reports the versions they give, then does what a provider does
// first: the inventory of the data folder the registry names, and the
// logged-in client of each NAS, whose system identity it reads.
//
//   consumer.exe
//
// Prints one line per library and per NAS; exits 0 when every NAS answered.
#include <exception>
#include <iostream>

#include <dorvi/dorvi.h>
#include <norvo/norvo.h>

int main() {
    std::cout << "libnorvoclient " << zarn::norvo::LibraryVersion() << " (SOVERSION "
              << zarn::norvo::LibrarySoversion() << ")\n"
              << "libdorviutil " << zarn::dorvi::util::LibraryVersion() << " (SOVERSION "
              << zarn::dorvi::util::LibrarySoversion() << ")\n";
    int answered = 0;
    try {
        for (const zarn::dorvi::Nas& nas : zarn::dorvi::GetNasList()) {
            const zarn::norvo::SystemInfo system = zarn::dorvi::GetNorvo(nas).GetSystemInfo();
            std::cout << "NAS " << nas.SerialNumber << ": " << system.modelName << " "
                      << system.serialNumber << "\n";
            ++answered;
        }
        zarn::dorvi::ReleaseNorvoClients();
    } catch (const std::exception& error) {
        std::cerr << "consumer: " << error.what() << "\n";
        return 1;
    }
    if (answered == 0) {
        std::cerr << "consumer: the inventory lists no NAS\n";
        return 1;
    }
    return 0;
}
