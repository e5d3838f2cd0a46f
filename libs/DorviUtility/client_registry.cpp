#include <dorvi/client_registry.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <glog/logging.h>

#include <norvo/exception.h>
#include <norvo/factory.h>

#include "codec.h"

namespace zarn::dorvi {

namespace {

// The service's result code for a client identifier that names no (logged-in)
// registration: it no longer knows ours, most likely because it restarted.
constexpr int32_t kNoRegistration = 1;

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

// Records are move-only: the registry keeps a copy of its own.
NasConnectionInfo CopyOf(const NasConnectionInfo& info) {
    NasConnectionInfo copy;
    copy.MasterIP = info.MasterIP;
    copy.Port = info.Port;
    copy.HttpsEnabled = info.HttpsEnabled;
    copy.Username = info.Username;
    copy.Password = info.Password;
    return copy;
}

// Whether the exchange found no service to answer: refused, dropped or
// timed out. A service that restarted meanwhile forgot our registration and
// may have handed its identifier to another program.
bool ServiceWasUnreachable(const norvo::XmlRpcError& error) {
    return error.reason == norvo::XmlRpcError::Reason::Transport ||
           error.reason == norvo::XmlRpcError::Reason::Unanswered;
}

// The client the registry hands out for one NAS address. The object stays
// the same for the life of the entry, so references stay valid; the
// registration behind it is replaced when the service no longer has it.
// Each call goes to the current registered client; a call that shows the
// registration gone (the service's "no registration" code) or possibly
// stale (the service was unreachable) drops that client without a release,
// since its identifier may by now be another program's, and the next call
// registers anew. A read that met the "no registration" code is sent once
// more on the new registration; a write never is.
class RegisteredClient final : public norvo::Norvo {
  public:
    explicit RegisteredClient(const NasConnectionInfo& nasConnection)
        : connection(CopyOf(nasConnection)) {}

    // Registers and logs in unless a client is current; throws what that throws.
    void EnsureRegistered() { Current(); }

    // Releases the current registration, if any, and forgets it: the next
    // call registers anew. Throws what the client's Release throws.
    void ReleaseRegistration() {
        if (const std::shared_ptr<norvo::Norvo> client = TakeCurrent()) {
            client->Release();
        }
    }

    void Init() override {
        std::shared_ptr<norvo::Norvo> client;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (!current) {
                current = CreateInitializedClient(connection);
                return;
            }
            client = current;
        }
        client->Init();  // refuses: initialised already
    }
    void Release() override {
        const std::shared_ptr<norvo::Norvo> client = TakeCurrent();
        if (!client) {
            throw norvo::Exception("The client has been shutdown.");
        }
        client->Release();
    }

    norvo::DiskHealth GetDiskHealth(const std::string& diskId) override {
        return Read([&](Norvo& c) { return c.GetDiskHealth(diskId); });
    }
    norvo::DriveInfo GetDriveInfo(const std::string& diskId) override {
        return Read([&](Norvo& c) { return c.GetDriveInfo(diskId); });
    }
    uint32_t CreateLun(const norvo::LunInfo& lun) override {
        return Write([&](Norvo& c) { return c.CreateLun(lun); });
    }
    norvo::LunInfo GetLunInfo(uint32_t lunIndex) override {
        return Read([&](Norvo& c) { return c.GetLunInfo(lunIndex); });
    }
    std::vector<norvo::LunInfo> GetLunList() override {
        return Read([&](Norvo& c) { return c.GetLunList(); });
    }
    void EditIscsiLunCapacity(const norvo::LunInfo& lun) override {
        Write([&](Norvo& c) { c.EditIscsiLunCapacity(lun); });
    }
    void EditIscsiLunStatus(int32_t lunIndex, int32_t lunStatus, bool statusFlag) override {
        Write([&](Norvo& c) { c.EditIscsiLunStatus(lunIndex, lunStatus, statusFlag); });
    }
    void DeleteIscsiLun(int32_t lunIndex) override {
        Write([&](Norvo& c) { c.DeleteIscsiLun(lunIndex); });
    }
    void MapLunToTarget(int32_t lunIndex, int32_t targetIndex) override {
        Write([&](Norvo& c) { c.MapLunToTarget(lunIndex, targetIndex); });
    }
    void UnmapLunFromTarget(int32_t lunIndex, int32_t targetIndex) override {
        Write([&](Norvo& c) { c.UnmapLunFromTarget(lunIndex, targetIndex); });
    }
    norvo::NetworkInfo GetNetworkInfo() override {
        return Read([&](Norvo& c) { return c.GetNetworkInfo(); });
    }
    norvo::ServiceBindingInfo GetServiceBinding() override {
        return Read([&](Norvo& c) { return c.GetServiceBinding(); });
    }
    std::string CreatePool(const std::vector<std::string>& memberIds,
                           const std::string& poolSpec) override {
        return Write([&](Norvo& c) { return c.CreatePool(memberIds, poolSpec); });
    }
    void RemovePool(const std::string& poolID) override {
        Write([&](Norvo& c) { c.RemovePool(poolID); });
    }
    norvo::PoolInfo GetPoolInfo(const std::string& poolID) override {
        return Read([&](Norvo& c) { return c.GetPoolInfo(poolID); });
    }
    norvo::TargetInfo CreateTarget(const std::string& targetName, norvo::ControllerId targetOwner,
                                   bool targetFlag) override {
        return Write([&](Norvo& c) { return c.CreateTarget(targetName, targetOwner, targetFlag); });
    }
    void AddTargetInitByIqnWithAlias(const std::string& target, const std::string& initiatorIqn,
                                     const std::string& initiatorAlias) override {
        Write(
            [&](Norvo& c) { c.AddTargetInitByIqnWithAlias(target, initiatorIqn, initiatorAlias); });
    }
    void DeleteIscsiAcl(const std::string& target, const std::string& initiatorIqn) override {
        Write([&](Norvo& c) { c.DeleteIscsiAcl(target, initiatorIqn); });
    }
    std::vector<norvo::VolumeInfo> GetVolsInfo() override {
        return Read([&](Norvo& c) { return c.GetVolsInfo(); });
    }
    norvo::IscsiInfo GetIscsiAllInfo() override {
        return Read([&](Norvo& c) { return c.GetIscsiAllInfo(); });
    }
    norvo::ModelLimit GetModelLimit() override {
        return Read([&](Norvo& c) { return c.GetModelLimit(); });
    }
    norvo::SystemInfo GetSystemInfo() override {
        return Read([&](Norvo& c) { return c.GetSystemInfo(); });
    }
    norvo::DeviceInfo GetDeviceInfo() override {
        return Read([&](Norvo& c) { return c.GetDeviceInfo(); });
    }
    norvo::Enclosure GetEnclosure() override {
        return Read([&](Norvo& c) { return c.GetEnclosure(); });
    }

  private:
    enum class Kind { Read, Write };
    template <class Call>
    using Result = std::invoke_result_t<Call&, norvo::Norvo&>;

    template <class Call>
    Result<Call> Read(Call call) {
        return Run(Kind::Read, call);
    }
    template <class Call>
    Result<Call> Write(Call call) {
        return Run(Kind::Write, call);
    }

    template <class Call>
    Result<Call> Run(Kind kind, Call call) {
        try {
            return Attempt(Current(), call);
        } catch (const norvo::NorvoException& error) {
            if (kind == Kind::Write || error.resultCode != kNoRegistration) {
                throw;
            }
        }
        // The read asked a service that no longer knew us: asked again once,
        // on a registration of its own; its failure reaches the caller.
        return Attempt(Current(), call);
    }

    // One call on `client`, which is dropped when the failure shows its
    // registration gone or possibly stale.
    template <class Call>
    Result<Call> Attempt(const std::shared_ptr<norvo::Norvo>& client, Call call) {
        try {
            return call(*client);
        } catch (const norvo::NorvoException& error) {
            if (error.resultCode == kNoRegistration) {
                Forget(client);
            }
            throw;
        } catch (const norvo::XmlRpcError& error) {
            if (ServiceWasUnreachable(error)) {
                Forget(client);
            }
            throw;
        }
    }

    // The current client, registered and logged in now when there is none.
    std::shared_ptr<norvo::Norvo> Current() {
        std::lock_guard<std::mutex> guard(lock);
        if (!current) {
            current = CreateInitializedClient(connection);
        }
        return current;
    }

    std::shared_ptr<norvo::Norvo> TakeCurrent() {
        std::lock_guard<std::mutex> guard(lock);
        return std::move(current);
    }

    // Drops `client` unless another call has replaced it already. Its
    // destructor sends nothing: no release for an identifier that may not
    // be ours.
    void Forget(const std::shared_ptr<norvo::Norvo>& client) {
        std::lock_guard<std::mutex> guard(lock);
        if (current == client) {
            current.reset();
        }
    }

    // The NAS as it was first asked for (the stored password, encoded): a
    // new registration uses the same settings.
    const NasConnectionInfo connection;
    // Guards `current`; held while a new client registers, so that callers
    // sharing the entry register once. Taken after the registry lock.
    std::mutex lock;
    std::shared_ptr<norvo::Norvo> current;
};

// One client per NAS address until ReleaseNorvoClients or the library is
// unloaded; destroyed, each through its virtual destructor.
struct ClientRegistry {
    // The registry lock: guards `clients`, and is held through the creation
    // of a client, remote calls included. Never held with the inventory lock.
    std::mutex lock;
    std::map<std::string, std::unique_ptr<RegisteredClient>> clients;
};

ClientRegistry registry;

}  // namespace

norvo::Norvo& GetNorvo(const Nas& nas) {
    const std::string& address = nas.connectionInfo.MasterIP;
    std::lock_guard<std::mutex> guard(registry.lock);
    const auto found = registry.clients.find(address);
    if (found != registry.clients.end()) {
        found->second->EnsureRegistered();
        return *found->second;
    }
    auto client = std::make_unique<RegisteredClient>(nas.connectionInfo);
    client->EnsureRegistered();
    RegisteredClient& stored = *client;
    registry.clients.emplace(address, std::move(client));
    return stored;
}

void ReleaseNorvoClients() {
    std::lock_guard<std::mutex> guard(registry.lock);
    for (auto& entry : registry.clients) {
        try {
            entry.second->ReleaseRegistration();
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
