/*
 * Takes one NAS from its inventory record to a filled report. It puts the system name into an
 * object path, finds the record and the client again through that path, and hands the client to
 * ShowNas and then ChangeAndUndo. Both fill the same report.
 */
#include <CmpiObjectPath.h>

#include <dorvi/cmpi_utility.h>

#include "failure.h"
#include "walk.h"

namespace zarn::examples {

NasReport WalkNas(const dorvi::Nas& nas, std::ostream& out) {
    NasReport report;
    report.systemName = dorvi::util::GetSystemName(nas);
    out << "\nNAS " << report.systemName << "\n"
        << "  inventory     " << nas.ModelName << " (" << nas.InternalModelName << "), firmware "
        << nas.Firmware << "\n"
        << "  connection    " << nas.connectionInfo << "\n";

    // A provider meets the NAS only as the SystemName key of the object paths
    // the object manager hands it.
    const char* const className = "ZARN_StorageConfigurationService";
    CmpiObjectPath service(kNamespace, className);
    service.setKey("SystemName", CmpiData(report.systemName.c_str()));
    const dorvi::Nas& found =
        Step("finding the NAS of the object path",
             [&]() -> const dorvi::Nas& { return dorvi::util::GetNas(service); });
    // Stops before a client is requested, so no change can land on a different NAS.
    Expect(found.SerialNumber == nas.SerialNumber,
           "the object path of " + report.systemName + " leads to the NAS " + found.SerialNumber);
    norvo::Norvo& client =
        Step("getting the client of the object path (init and login at the management service)",
             [&]() -> norvo::Norvo& { return dorvi::util::GetNorvo(service); });
    out << "  object path   " << kNamespace << ":" << className << " SystemName=\""
        << dorvi::cmpi::GetString(service, "SystemName") << "\"\n"
        << "  client        registered and logged in\n";

    // Reading first means the tables and counts show the NAS without the LUN the walk creates.
    ShowNas(found, client, report, out);
    ChangeAndUndo(report.systemName, client, report, out);
    return report;
}

}  // namespace zarn::examples
