/*
 * Builds the text of the inventory and of the registry file in memory and leaves writing them to
 * the caller. EntryFromState reads the parsed state through Object and Text, which throw with the
 * name of the member at fault, and encodes the password before it enters the entry. InventoryXml
 * then renders finished entries, and RegistryText works on its own.
 */
#include "inventory_writer.h"

#include <algorithm>
#include <stdexcept>

namespace zarn::examples {

namespace {

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into a 24-bit group and cuts it into four 6-bit indexes. A short last group is
// filled with zero bytes; its first count + 1 characters carry data and the rest become '='. The
// single byte "M" (0x4D) gives the indexes 19 and 16, hence "TQ==".
std::string Base64(const std::string& bytes) {
    std::string text;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        const size_t count = std::min<size_t>(3, bytes.size() - at);
        uint32_t group = 0;
        for (size_t i = 0; i < 3; ++i) {
            // Without the cast to uint8_t a negative char would widen with its high bits set and
            // overwrite the bytes already in group.
            const uint32_t byte = i < count ? static_cast<uint8_t>(bytes[at + i]) : 0;
            group = (group << 8) | byte;
        }
        for (size_t i = 0; i < 4; ++i) {
            text += i <= count ? kBase64Alphabet[(group >> (18 - 6 * i)) & 0x3F] : '=';
        }
    }
    return text;
}

// Quotes pass unchanged, so the result fits element content, not attribute values.
std::string EscapeXml(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Only \ and " are escaped in the registry editor's quoted texts.
std::string EscapeRegistry(const std::string& text) {
    std::string escaped;
    for (const char c : text) {
        if (c == '\\' || c == '"') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string Text(const nlohmann::json& object, const char* where, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        throw std::runtime_error(std::string(where) + "." + key + ": missing or not a text");
    }
    return found->get<std::string>();
}

// The reference points into state, which must outlive it.
const nlohmann::json& Object(const nlohmann::json& state, const char* key) {
    const auto found = state.find(key);
    if (found == state.end() || !found->is_object()) {
        throw std::runtime_error(std::string(key) + ": missing or not an object");
    }
    return *found;
}

}  // namespace

std::string EncodePassword(const std::string& password, const std::string& key) {
    std::string mixed = password;
    for (size_t i = 0; i < mixed.size(); ++i) {
        // A key shorter than the password starts over: with 3 key bytes, 5 password bytes use key
        // bytes 0, 1, 2, 0, 1. An empty key would make this a modulo by zero. The result can hold
        // control bytes, which XML text cannot carry, hence the Base64 step.
        mixed[i] = static_cast<char>(mixed[i] ^ key[i % key.size()]);
    }
    return Base64(mixed);
}

InventoryEntry EntryFromState(const nlohmann::json& state, const std::string& password,
                              const std::string& masterIP) {
    const nlohmann::json& system = Object(state, "system");
    const nlohmann::json& credentials = Object(state, "credentials");
    InventoryEntry entry;
    entry.modelName = Text(system, "system", "modelName");
    entry.internalModelName = Text(system, "system", "internalModelName");
    entry.firmware = "nas-simulator";
    const auto controllers = system.find("controllers");
    if (controllers != system.end() && controllers->is_array()) {
        for (const nlohmann::json& controller : *controllers) {
            // find gives end() on a value that is not an object, so such a controller is skipped,
            // like one whose serial is empty or not a text.
            const auto serial = controller.find("serialNumber");
            if (serial != controller.end() && serial->is_string() &&
                !serial->get<std::string>().empty()) {
                entry.controllerSerials.push_back(serial->get<std::string>());
            }
        }
    }
    if (entry.controllerSerials.empty()) {
        // The system's own serial is required only in this case; a state with controller serials
        // may lack it.
        entry.controllerSerials.push_back(Text(system, "system", "serialNumber"));
    }
    entry.masterIP = masterIP;
    entry.username = Text(credentials, "credentials", "user");
    // A password member in the state wins even when it is empty: the parameter is then ignored and
    // the check below throws.
    const std::string clear =
        credentials.contains("password") ? Text(credentials, "credentials", "password") : password;
    if (clear.empty()) {
        throw std::runtime_error(
            "credentials: no password, neither in the state nor in NAS_SIMULATOR_PASSWORD");
    }
    entry.storedPassword = EncodePassword(clear);
    return entry;
}

std::string InventoryXml(const std::vector<InventoryEntry>& entries) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<NasInfo>\n"
        "  <NasList>\n";
    for (const InventoryEntry& entry : entries) {
        const auto element = [&xml](const char* name, const std::string& text) {
            xml += std::string("      <") + name + ">" + EscapeXml(text) + "</" + name + ">\n";
        };
        xml += "    <Nas>\n";
        element("ModelName", entry.modelName);
        element("InternalModelName", entry.internalModelName);
        element("Firmware", entry.firmware);
        xml += "      <ControllerList>\n";
        for (const std::string& serial : entry.controllerSerials) {
            xml += "        <Controller><SerialNumber>" + EscapeXml(serial) +
                   "</SerialNumber></Controller>\n";
        }
        xml += "      </ControllerList>\n";
        element("MasterIP", entry.masterIP);
        // EntryFromState sets neither port nor httpsEnabled, so its entries carry the struct's
        // defaults, 443 and true.
        element("Port", std::to_string(entry.port));
        element("HttpsEnabled", entry.httpsEnabled ? "true" : "false");
        element("Username", entry.username);
        element("Password", entry.storedPassword);
        xml += "    </Nas>\n";
    }
    xml +=
        "  </NasList>\n"
        "</NasInfo>\n";
    return xml;
}

// The doubled backslashes of the key path are C++ escapes and reach the file as single ones. Those
// of the folder are doubled in the file itself: C:\nas is written as "C:\\nas".
std::string RegistryText(const std::string& dataFolder) {
    return "Windows Registry Editor Version 5.00\n"
           "\n"
           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n"
           "\"ProgramData\"=\"" +
           EscapeRegistry(dataFolder) + "\"\n";
}

}  // namespace zarn::examples
