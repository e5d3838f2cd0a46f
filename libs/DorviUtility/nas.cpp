/*
 * Serves the NAS records from one process-wide Inventory, finds single records by serial number
 * and prints them. Each lookup goes through GetNasList, so it sees a changed inventory file and
 * can fail with the errors of reading it. Printing a Nas uses the connection operator for its Url
 * line, where a fixed mask stands for the password.
 */
#include <dorvi/nas.h>

#include <dorvi/windows_utility.h>

#include "inventory.h"

namespace zarn::dorvi {

namespace {

// The same for every NAS, so the output tells nothing about the password.
constexpr char kPasswordMask[] = "********";

// Created when the library is loaded, which fixes the inventory path.
Inventory processInventory(&util::GetProgramDataPath);

}  // namespace

const std::list<Nas>& GetNasList() {
    return processInventory.Get();
}

// Compares serial numbers exactly and returns the first match. The reference outlives a later
// rebuild, because Inventory keeps replaced lists until unload.
const Nas& Nas::Get(const std::string& serial) {
    for (const Nas& nas : GetNasList()) {
        if (nas.SerialNumber == serial) {
            return nas;
        }
    }
    throw Exception("Cannot find any NAS with the serial number = " + serial);
}

std::ostream& operator<<(std::ostream& out, const NasConnectionInfo& info) {
    // std::to_string keeps the port in plain decimal even when the stream is set to hexadecimal or
    // groups digits.
    return out << (info.HttpsEnabled ? "https" : "http") << "://" << info.MasterIP << ":"
               << std::to_string(info.Port) << "?"
               << "user=" << info.Username << "&"
               << "password=" << kPasswordMask;
}

std::ostream& operator<<(std::ostream& out, const Nas& nas) {
    return out << std::endl
               << "[Nas Info] " << std::endl
               << "Model name: " << nas.ModelName << std::endl
               << "Internal model name: " << nas.InternalModelName << std::endl
               << "Firmware version: " << nas.Firmware << std::endl
               << "Serial number: " << nas.SerialNumber << std::endl
               << "Url: " << nas.connectionInfo << std::endl
               << std::endl;
}

}  // namespace zarn::dorvi
