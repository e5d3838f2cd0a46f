// The files a host keeps for the support library, written for the NAS that
// nas-simulator serves: NasInfoList.xml and the registry file that names its
// folder.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace zarn::examples {

// The key the support library decodes stored passwords with unless the
// registry names another.
constexpr char kDefaultPasswordKey[] = "Vurel Kompa, Ltda.";

// --- Stored passwords ---

// The stored form of a password: its bytes XORed with the key (repeated from
// its start), in standard Base64 with padding. Precondition: key not empty.
std::string EncodePassword(const std::string& password,
                           const std::string& key = kDefaultPasswordKey);

// --- Inventory ---

// One Nas element of NasInfoList.xml.
struct InventoryEntry {
    std::string modelName;
    std::string internalModelName;
    std::string firmware;
    std::vector<std::string> controllerSerials;
    std::string masterIP;
    uint32_t port = 443;
    bool httpsEnabled = true;
    std::string username;
    std::string storedPassword;  // EncodePassword's form, never the clear text
};

// The entry of a simulator state (its system and credentials): the
// controllers' serial numbers (the system's serial when no controller has
// one), the user, and, as the simulator does, the password of the state file
// or else `password` (that of NAS_SIMULATOR_PASSWORD). Throws
// std::runtime_error when the state lacks what the entry needs, or gives no
// password and `password` is empty.
InventoryEntry EntryFromState(const nlohmann::json& state, const std::string& password,
                              const std::string& masterIP);

// The text of NasInfoList.xml listing `entries` in order.
std::string InventoryXml(const std::vector<InventoryEntry>& entries);

// --- Registry ---

// A registry file (registry editor format) whose value "ProgramData" of
// HKEY_LOCAL_MACHINE\SOFTWARE\ZARN\DORVI is `dataFolder`.
std::string RegistryText(const std::string& dataFolder);

}  // namespace zarn::examples
