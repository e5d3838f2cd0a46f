#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <norvo/factory.h>
#include <norvo/norvo_interface.h>

#include "xmlrpc/request.h"
#include "xmlrpc/wire/http_transport.h"
#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {

// Request settings fixed at construction.
struct ClientOptions {
    int32_t timeoutMs = 30000;  // the service's time limit, last in every request
    std::string loginExtra;     // fourth parameter of login
    bool queryFlag = false;     // sent before the time limit in every read
};

// The NAS that the management service shall reach for this client.
struct ConnectionSettings {
    std::string host;
    uint16_t port     = 0;
    Protocol protocol = Protocol::Http;
    std::string user;
    std::string password;  // clear text, kept only for the login
};

// The one implementation of Norvo: each operation is one XML-RPC call to the
// management service at http://127.0.0.1:11169/zarnremoteapi.rem. Failures
// of the exchange itself are XmlRpcError; what a reply says is Exception or
// NorvoException.
class NorvoClient final : public Norvo {
  public:
    static constexpr int32_t kPoolCreationTimeoutMs = 600000;

    NorvoClient(const ClientOptions& clientOptions, const ConnectionSettings& connectionSettings);
    ~NorvoClient() override;

    void Init() override;
    void Release() override;
    DiskHealth GetDiskHealth(const std::string& diskId) override;
    DriveInfo GetDriveInfo(const std::string& diskId) override;
    uint32_t CreateLun(const LunInfo& lun) override;
    LunInfo GetLunInfo(uint32_t lunIndex) override;
    std::vector<LunInfo> GetLunList() override;
    void EditIscsiLunCapacity(const LunInfo& lun) override;
    void EditIscsiLunStatus(int32_t lunIndex, int32_t lunStatus, bool statusFlag) override;
    void DeleteIscsiLun(int32_t lunIndex) override;
    void MapLunToTarget(int32_t lunIndex, int32_t targetIndex) override;
    void UnmapLunFromTarget(int32_t lunIndex, int32_t targetIndex) override;
    NetworkInfo GetNetworkInfo() override;
    ServiceBindingInfo GetServiceBinding() override;
    std::string CreatePool(const std::vector<std::string>& memberIds,
                           const std::string& poolSpec) override;
    void RemovePool(const std::string& poolID) override;
    PoolInfo GetPoolInfo(const std::string& poolID) override;
    TargetInfo CreateTarget(const std::string& targetName, ControllerId targetOwner,
                            bool targetFlag) override;
    void AddTargetInitByIqnWithAlias(const std::string& target, const std::string& initiatorIqn,
                                     const std::string& initiatorAlias) override;
    void DeleteIscsiAcl(const std::string& target, const std::string& initiatorIqn) override;
    std::vector<VolumeInfo> GetVolsInfo() override;
    IscsiInfo GetIscsiAllInfo() override;
    ModelLimit GetModelLimit() override;
    SystemInfo GetSystemInfo() override;
    DeviceInfo GetDeviceInfo() override;
    Enclosure GetEnclosure() override;

  private:
    void Login();
    // Refuses a LUN request (throws Exception) before anything is created.
    void ValidateLunCreation(const LunInfo& lun);
    // Sends release for clientID; false (logged) when the service refuses.
    bool ReleaseRegistration();
    // Releases the registration of a failed Init, whatever comes back, and
    // leaves the client shut down.
    void ReleaseAfterFailedLogin() noexcept;
    // Every request is made by one of these three, which decide its frame
    // and its time limit; the call site names which. Each goes out once, on
    // a connection of its own.
    // A read: framed with the query flag.
    Request Read(const char* methodName, std::initializer_list<Value> own = {}) const;
    // A write: framed without the query flag, with the client's time limit
    // or its own.
    Request Write(const char* methodName, std::initializer_list<Value> own) const;
    Request Write(const char* methodName, std::initializer_list<Value> own,
                  int32_t timeLimitMs) const;
    // Init and release: their own parameters, no frame (login is a framed
    // write).
    Request Registration(const char* methodName, std::initializer_list<Value> params) const;

    // Sends one request and returns the reply's value as it came.
    Value Send(const Request& request);
    // Sends, then checks that the reply is a struct whose "resultCode" is 0.
    XmlRpcResponse Call(const Request& request);
    XmlRpcResponse Check(const std::string& methodName, const Value& reply);
    XmlRpcResponse GetTargetInfo(int32_t targetIndex);

    ClientOptions options;
    ConnectionSettings connection;
    int32_t clientID = -1;
    std::unique_ptr<HttpTransport> transport;
};

}  // namespace zarn::norvo::xmlrpc
