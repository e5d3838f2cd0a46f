#include <dorvi/client_registry.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <glog/logging.h>

#include <norvo/factory.h>

#include "codec.h"

namespace zarn::dorvi {

namespace {

// One client per NAS address until ReleaseNorvoClients or the library is
// unloaded; destroyed, each through its virtual destructor.
struct ClientRegistry {
    // The registry lock: guards `clients`, and is held through the creation
    // of a client, remote calls included. Never held with the inventory lock.
    std::mutex lock;
    std::map<std::string, std::unique_ptr<norvo::Norvo>> clients;
};

ClientRegistry registry;

std::unique_ptr<norvo::Norvo> CreateInitializedClient(const NasConnectionInfo& connection) {
    const norvo::Protocol protocol =
        connection.HttpsEnabled ? norvo::Protocol::Https : norvo::Protocol::Http;
    std::unique_ptr<norvo::NorvoFactoryXmlRpc> factory;
    {
        // The clear password lives only until the factory holds its copy.
        const DecodedPassword password(connection.Password);
        factory = std::make_unique<norvo::NorvoFactoryXmlRpc>(
            connection.MasterIP, connection.Port, protocol, connection.Username, password.Text());
    }
    std::unique_ptr<norvo::Norvo> client = factory->CreateNorvo();
    client->Init();
    return client;
}

}  // namespace

norvo::Norvo& GetNorvo(const Nas& nas) {
    const std::string& address = nas.connectionInfo.MasterIP;
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.clients.find(address);
    if (found != registry.clients.end()) {
        return *found->second;
    }
    std::unique_ptr<norvo::Norvo> client = CreateInitializedClient(nas.connectionInfo);
    norvo::Norvo& stored = *client;
    registry.clients.emplace(address, std::move(client));
    return stored;
}

void ReleaseNorvoClients() {
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto& entry : registry.clients) {
        try {
            entry.second->Release();
        } catch (const std::exception& error) {
            // The client logs a refused release in these words; a release
            // that could not happen is as lost, and the clients after it are
            // still released.
            LOG(ERROR) << "NORVO client shutdown operation failed. " << error.what();
        }
    }
    registry.clients.clear();
}

}  // namespace zarn::dorvi
