// provider_walk: what a CIM provider does through libdorviutil, for each NAS
// of the inventory. It finds the NAS and its client from a CIM object path,
// reads pools, LUNs, disks and iSCSI targets with the provider helpers, then
// creates a LUN, maps it, lets an initiator in, reads each change back and
// undoes them all. It ends with a short report.
//
// The support library reads the registry when it loads, so the environment
// is set before the program starts: ZARN_REGISTRY_FILE names the registry
// file that gives the data folder of NasInfoList.xml. The management service
// (nas-simulator on a development machine) listens on 127.0.0.1:11169.
//
// Exit codes: 0 the walk succeeded; 1 a step failed (named on stderr); 2 wrong
// command line.

#include <iostream>
#include <list>
#include <string>
#include <vector>

#include <dorvi/cmpi_utility.h>
#include <dorvi/nas.h>
#include <dorvi/windows_utility.h>
#include <norvo/logging.h>

#include "failure.h"
#include "walk.h"

namespace zarn::examples {

namespace {

void PrintReport(const std::vector<NasReport>& reports, std::ostream& out) {
    out << "\nReport\n";
    for (const NasReport& r : reports) {
        out << "  " << r.systemName << ": " << r.pools << " pools, " << r.luns << " LUNs, "
            << r.disks << " disks (" << r.disksNotOk << " not OK), " << r.targets
            << " iSCSI targets, " << r.initiators << " initiators\n"
            << "    made, read back and undone:\n";
        for (const std::string& change : r.changes) {
            out << "      " << change << "\n";
        }
    }
}

int Walk() {
    // As a host does, before any client exists: glog's log takes this
    // program's name, and the library's "Log dir = " line comes first.
    Logging::Initialize("provider_walk", "");
    const std::string folder = Step("reading the data folder from the registry",
                                    [] { return dorvi::util::GetProgramDataPath(); });
    const std::list<dorvi::Nas>& inventory =
        Step("reading the inventory in " + folder,
             []() -> const std::list<dorvi::Nas>& { return dorvi::GetNasList(); });
    Expect(!inventory.empty(), "reading the inventory in " + folder + ": it lists no NAS");
    std::cout << "provider_walk: the inventory in " << folder << " lists " << inventory.size()
              << (inventory.size() == 1 ? " NAS\n" : " NAS units\n");

    std::vector<NasReport> reports;
    for (const dorvi::Nas& nas : inventory) {
        const std::string systemName = dorvi::util::GetSystemName(nas);
        try {
            reports.push_back(WalkNas(nas, std::cout));
        } catch (const WalkFailure& failure) {
            throw WalkFailure(systemName + ": " + failure.what());
        }
    }
    PrintReport(reports, std::cout);
    std::cout << "provider_walk: OK\n";
    return 0;
}

}  // namespace

}  // namespace zarn::examples

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string arg = argv[1];
        std::cerr << (arg == "--help" || arg == "-h" ? "" : "provider_walk: takes no arguments\n")
                  << "usage: ZARN_REGISTRY_FILE=<registry file> provider_walk\n";
        return arg == "--help" || arg == "-h" ? 0 : 2;
    }
    try {
        return zarn::examples::Walk();
    } catch (const zarn::examples::WalkFailure& failure) {
        std::cout.flush();
        std::cerr << "provider_walk: FAILED: " << failure.what() << "\n";
        return 1;
    }
}
