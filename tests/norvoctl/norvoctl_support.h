// norvoctl run as a host runs it: a child process whose environment names a
// registry file, which names a data folder holding an inventory.

#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "inventory_writer.h"
#include "simulator/simulator_process.h"

namespace zarn::norvoctl::testing {

constexpr char kSystemName[] = "ZARN:ZN2024A0001";
constexpr char kSerial[] = "ZN2024A0001";
constexpr char kMasterIP[] = "192.0.2.10";
constexpr uint64_t kGiB = 1073741824;

// What one run of norvoctl left.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;

    // stdout as one JSON document.
    nlohmann::json Document() const;
    // The last line of stderr: the libraries may log before it (a failed
    // registry read is logged while the support library loads).
    std::string LastErrorLine() const;
};

// The entry of the example simulator's NAS, with its password.
examples::InventoryEntry ExampleEntry();

// A data folder with NasInfoList.xml of `entries` and the registry file
// that names it.
class Host {
  public:
    explicit Host(const std::vector<examples::InventoryEntry>& entries = {ExampleEntry()});
    // A host whose registry names a folder without an inventory.
    static Host WithoutInventory();

    // Runs norvoctl with `args`, ZARN_REGISTRY_FILE naming this host's file.
    Outcome operator()(const std::vector<std::string>& args) const;
    std::string RegistryFile() const { return folder.Path("registry.reg"); }

  private:
    Host(bool withInventory, const std::vector<examples::InventoryEntry>& entries);

    simulator::testing::ScratchFolder folder;
};

// Runs norvoctl with `args` and the environment changes `environment`
// ("NAME=value"), and waits for it.
Outcome RunNorvoctl(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment);

// The element of `list` whose `key` equals `value`; a test failure and null
// when there is none.
nlohmann::json Find(const nlohmann::json& list, const std::string& key,
                    const nlohmann::json& value);

}  // namespace zarn::norvoctl::testing
