#pragma once

#include <cstdint>
#include <list>
#include <ostream>
#include <string>

#include <dorvi/exception.h>
#include <dorvi/export.h>
#include <dorvi/move_only_class.h>

// The NAS units the library manages, read from NasInfoList.xml in the
// product's data folder (util::GetProgramDataPath).
namespace zarn::dorvi {

// How one NAS is reached and logged in to.
struct DORVI_EXPORT NasConnectionInfo : MoveOnlyClass {
    std::string MasterIP;       // address of the NAS, as written in the file
    uint32_t Port = 0;          // port of the NAS
    bool HttpsEnabled = false;  // reached over HTTPS, else plain HTTP
    std::string Username;       // user on the NAS
    std::string Password;       // stored form (Base64, XORed with the key), never clear text
};

// One managed NAS.
struct DORVI_EXPORT Nas : MoveOnlyClass {
    std::string ModelName;
    std::string InternalModelName;
    std::string Firmware;
    std::string SerialNumber;  // from the first two controllers of the NAS
    NasConnectionInfo connectionInfo;

    // The first NAS of the inventory (GetNasList) with exactly this serial
    // number. Throws Exception "Cannot find any NAS with the serial number = "
    // + serial, and whatever GetNasList throws.
    static const Nas& Get(const std::string& serial);
};

// The inventory in file order, parsed again whenever the file's last-write
// time differs from that of the last successful build. Thread-safe.
// Throws std::filesystem::filesystem_error ("last_write_time") when the
// file's time cannot be read; Exception when the file does not load or parse
// ("Failed to load the file: ...", "No such name: ...", "Cannot find the
// serial number."), the previous inventory staying in force; and
// WindowsApiException while the registry cannot give the data folder.
// A rebuild makes earlier references stale but not dangling: replaced records
// stay alive, unchanged, until the library is unloaded.
DORVI_EXPORT const std::list<Nas>& GetNasList();

// Writes "http[s]://<MasterIP>:<Port>?user=<Username>&password=********",
// without a line break. The mask never depends on the stored password.
DORVI_EXPORT std::ostream& operator<<(std::ostream& out, const NasConnectionInfo& info);

// Writes a blank line, "[Nas Info] ", the model name, internal model name,
// firmware version, serial number and "Url: " with the connection, and a
// blank line, each line ended and flushed.
DORVI_EXPORT std::ostream& operator<<(std::ostream& out, const Nas& nas);

}  // namespace zarn::dorvi
