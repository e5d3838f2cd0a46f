// The support library's inventory and client registry against the bare work
// they wrap: a file-time query, tinyxml2's own load and walk, and a
// mutex-guarded map lookup.
//
// The inventory file is written into the data folder that the registry file
// named by ZARN_REGISTRY_FILE gives; scripts/bench points it at a scratch
// folder. Without it these scenarios are skipped, so that no real inventory
// is ever overwritten.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <dorvi/client_registry.h>
#include <dorvi/nas.h>
#include <dorvi/windows_utility.h>

#include "paired.h"

namespace zarn::bench {

namespace {

constexpr uint32_t kNasCount = 1000;

std::string SerialOf(uint32_t i) {
    char text[32];
    std::snprintf(text, sizeof text, "BN%07u", i);
    return text;
}

std::string InventoryXml() {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<NasInfo>\n  <NasList>\n";
    for (uint32_t i = 0; i < kNasCount; ++i) {
        const std::string serial = SerialOf(i);
        xml += "    <Nas>\n";
        xml += "      <ModelName>NV-1200</ModelName>\n";
        xml += "      <InternalModelName>NV-X12</InternalModelName>\n";
        xml += "      <Firmware>2.4.1</Firmware>\n";
        xml += "      <ControllerList>\n";
        xml += "        <Controller><SerialNumber>" + serial + "A</SerialNumber></Controller>\n";
        xml += "        <Controller><SerialNumber>" + serial + "B</SerialNumber></Controller>\n";
        xml += "      </ControllerList>\n";
        xml += "      <MasterIP>127.0.0.1</MasterIP>\n";
        xml += "      <Port>8080</Port>\n";
        xml += "      <HttpsEnabled>false</HttpsEnabled>\n";
        xml += "      <Username>admin</Username>\n";
        xml += "      <Password></Password>\n";
        xml += "    </Nas>\n";
    }
    return xml + "  </NasList>\n</NasInfo>\n";
}

// The inventory file of the scratch data folder, written once.
struct Inventory {
    std::filesystem::path file;
    std::string error;  // why the scenarios cannot run; empty when they can
};

const Inventory& ScratchInventory() {
    static const Inventory inventory = [] {
        Inventory made;
        const char* registry = std::getenv("ZARN_REGISTRY_FILE");
        if (registry == nullptr || *registry == '\0') {
            made.error = "ZARN_REGISTRY_FILE is unset: run through scripts/bench";
            return made;
        }
        try {
            made.file =
                std::filesystem::path(dorvi::util::GetProgramDataPath()) / "NasInfoList.xml";
        } catch (const std::exception& e) {
            made.error = std::string("no data folder: ") + e.what();
            return made;
        }
        std::ofstream(made.file, std::ios::binary | std::ios::trunc) << InventoryXml();
        return made;
    }();
    return inventory;
}

// Gives the file a last-write time it never had before.
void Touch(const std::filesystem::path& file) {
    static std::filesystem::file_time_type next = std::filesystem::last_write_time(file);
    next += std::chrono::milliseconds(1);
    std::filesystem::last_write_time(file, next);
}

// --- The inventory when the file is unchanged: one file-time query ---

void GetNasListUnchanged(benchmark::State& state) {
    const Inventory& inventory = ScratchInventory();
    if (!inventory.error.empty()) {
        state.SkipWithError(inventory.error.c_str());
        return;
    }
    if (dorvi::GetNasList().size() != kNasCount) {
        state.SkipWithError("inventory not read");
        return;
    }
    Paired(
        state, 1000, [] { benchmark::DoNotOptimize(&dorvi::GetNasList()); },
        [&] { benchmark::DoNotOptimize(std::filesystem::last_write_time(inventory.file)); });
}

// --- The inventory after a change: load, parse, records ---

struct PlainNas {
    std::string ModelName;
    std::string InternalModelName;
    std::string Firmware;
    std::string SerialNumber;
    std::string MasterIP;
    unsigned Port = 0;
    bool HttpsEnabled = false;
    std::string Username;
    std::string Password;
};

std::string TextOf(const tinyxml2::XMLElement* parent, const char* name) {
    const tinyxml2::XMLElement* element = parent->FirstChildElement(name);
    const char* text = element != nullptr ? element->GetText() : nullptr;
    return text != nullptr ? text : "";
}

// tinyxml2's own load and a walk of the same elements into plain records.
std::list<PlainNas> LoadAndWalk(const std::string& file) {
    tinyxml2::XMLDocument document;
    document.LoadFile(file.c_str());
    std::list<PlainNas> list;
    const tinyxml2::XMLElement* nasList =
        document.FirstChildElement()->FirstChildElement("NasList");
    for (const tinyxml2::XMLElement* nas = nasList->FirstChildElement("Nas"); nas != nullptr;
         nas = nas->NextSiblingElement("Nas")) {
        PlainNas plain;
        plain.ModelName = TextOf(nas, "ModelName");
        plain.InternalModelName = TextOf(nas, "InternalModelName");
        plain.Firmware = TextOf(nas, "Firmware");
        std::vector<std::string> serials;
        const tinyxml2::XMLElement* controllers = nas->FirstChildElement("ControllerList");
        for (const tinyxml2::XMLElement* c = controllers->FirstChildElement("Controller");
             c != nullptr; c = c->NextSiblingElement("Controller")) {
            serials.push_back(TextOf(c, "SerialNumber"));
        }
        plain.SerialNumber = serials.size() < 2 || serials[0] == serials[1]
                                 ? serials[0]
                                 : serials[0].substr(0, serials[0].size() - 1);
        plain.MasterIP = TextOf(nas, "MasterIP");
        nas->FirstChildElement("Port")->QueryUnsignedText(&plain.Port);
        nas->FirstChildElement("HttpsEnabled")->QueryBoolText(&plain.HttpsEnabled);
        plain.Username = TextOf(nas, "Username");
        plain.Password = TextOf(nas, "Password");
        list.push_back(std::move(plain));
    }
    return list;
}

// Our side includes giving the file a new time (one system call, against
// milliseconds of parsing).
void GetNasListChanged(benchmark::State& state) {
    const Inventory& inventory = ScratchInventory();
    if (!inventory.error.empty()) {
        state.SkipWithError(inventory.error.c_str());
        return;
    }
    const std::string file = inventory.file.string();
    Paired(
        state, 1,
        [&] {
            Touch(inventory.file);
            benchmark::DoNotOptimize(dorvi::GetNasList().size());
        },
        [&] { benchmark::DoNotOptimize(LoadAndWalk(file).size()); });
}

// --- The client registry when the address has its client ---

void GetNorvoHit(benchmark::State& state) {
    const Inventory& inventory = ScratchInventory();
    if (!inventory.error.empty()) {
        state.SkipWithError(inventory.error.c_str());
        return;
    }
    const dorvi::Nas& nas = dorvi::Nas::Get(SerialOf(0));
    dorvi::GetNorvo(nas);  // creates and initialises the client, untimed

    struct Client {
        virtual ~Client() = default;
    };
    std::mutex lock;
    std::map<std::string, std::unique_ptr<Client>> clients;
    clients.emplace(nas.connectionInfo.MasterIP, std::make_unique<Client>());
    Paired(
        state, 10000, [&] { benchmark::DoNotOptimize(&dorvi::GetNorvo(nas)); },
        [&] {
            std::lock_guard<std::mutex> guard(lock);
            benchmark::DoNotOptimize(clients.find(nas.connectionInfo.MasterIP)->second.get());
        });
}

}  // namespace

BENCHMARK(GetNasListUnchanged)->Name("GetNasList/unchanged")->Unit(benchmark::kMillisecond);
// Every rebuild keeps the replaced records alive until unload (references
// handed out stay valid), so the number of rebuilds is bounded here.
BENCHMARK(GetNasListChanged)
    ->Name("GetNasList/changed/1000")
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(GetNorvoHit)->Name("GetNorvo/hit")->Unit(benchmark::kMillisecond);

}  // namespace zarn::bench
