// write-inventory: the data folder of a host that manages the NAS of a
// nas-simulator state file.
//
//   write-inventory --state FILE --folder DIR [--master-ip ADDRESS]
//
// Writes DIR/NasInfoList.xml, with one entry for the simulated NAS, and
// DIR/registry.reg, which names DIR as the data folder (point
// ZARN_REGISTRY_FILE at it). The password is the state file's or else that of
// NAS_SIMULATOR_PASSWORD: it is taken from the environment, never from the
// command line, and only its stored form is written. Exit codes: 0 written,
// 1 failed, 2 wrong command line.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "inventory_writer.h"

namespace {

constexpr char kUsage[] =
    "usage: write-inventory --state FILE --folder DIR [--master-ip ADDRESS]\n";
// Documentation addresses (RFC 5737): only data handed to the service.
constexpr char kDefaultMasterIP[] = "192.0.2.10";

void WritePrivateFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        throw std::runtime_error("cannot write " + path.string());
    }
    // The stored form of a password is no protection against reading it back.
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

nlohmann::json ReadState(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read " + path);
    }
    return nlohmann::json::parse(std::istreambuf_iterator<char>(file),
                                 std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    std::string state;
    std::string folder;
    std::string masterIP = kDefaultMasterIP;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 < argc && arg == "--state") {
            state = argv[++i];
        } else if (i + 1 < argc && arg == "--folder") {
            folder = argv[++i];
        } else if (i + 1 < argc && arg == "--master-ip") {
            masterIP = argv[++i];
        } else {
            std::cerr << "write-inventory: unexpected argument '" << arg << "'\n" << kUsage;
            return 2;
        }
    }
    if (state.empty() || folder.empty()) {
        std::cerr << "write-inventory: --state and --folder are required\n" << kUsage;
        return 2;
    }
    try {
        const char* password = std::getenv("NAS_SIMULATOR_PASSWORD");
        const zarn::examples::InventoryEntry entry = zarn::examples::EntryFromState(
            ReadState(state), password != nullptr ? password : "", masterIP);
        const std::filesystem::path dataFolder = std::filesystem::absolute(folder);
        WritePrivateFile(dataFolder / "NasInfoList.xml", zarn::examples::InventoryXml({entry}));
        WritePrivateFile(dataFolder / "registry.reg",
                         zarn::examples::RegistryText(dataFolder.string()));
    } catch (const std::exception& e) {
        std::cerr << "write-inventory: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
