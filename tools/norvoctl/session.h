// The provider's road, as one command takes it: the data folder from the
// registry, the inventory in it, and the logged-in client of a NAS from the
// support library's registry of clients.

#pragma once

#include <list>
#include <optional>
#include <string>
#include <vector>

#include <dorvi/nas.h>
#include <norvo/norvo_interface.h>

namespace zarn::norvoctl {

class Session {
  public:
    Session() = default;
    // Releases the registrations of the clients taken, so that commands run
    // from scripts leave none open at the management service.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The data folder; throws Failure (kNoSetting) when the registry gives none.
    const std::string& DataFolder();
    // The NAS units of the inventory; throws Failure (kNoSetting) when the
    // registry or the inventory file is unusable.
    const std::list<dorvi::Nas>& Inventory();
    // The NAS named by its CIM system name, its serial number or its MasterIP;
    // throws Failure (kFailed) when the inventory lists none.
    const dorvi::Nas& Find(const std::string& system);
    // The NAS's client, registered and logged in; throws Failure (kFailed).
    norvo::Norvo& Client(const dorvi::Nas& nas);

  private:
    std::optional<std::string> folder;
    std::vector<norvo::Norvo*> clients;
};

// "ZARN:<serial>" of the NAS.
std::string SystemName(const dorvi::Nas& nas);

}  // namespace zarn::norvoctl
