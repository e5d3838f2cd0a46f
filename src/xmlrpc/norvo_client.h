#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <norvo/factory.h>
#include <norvo/norvo_interface.h>

#include "xmlrpc/request.h"
#include "xmlrpc/xmlrpc_value.h"

namespace xmlrpc_c {
class clientXmlTransport_curl;
class client_xml;
class carriageParm_curl0;
}  // namespace xmlrpc_c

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
    uint16_t port = 0;
    Protocol protocol = Protocol::Http;
    std::string user;
    std::string password;  // clear text, kept only for the login
};

// The one implementation of Norvo: each operation is one XML-RPC call to the
// management service at http://127.0.0.1:11169/zarnremoteapi.rem.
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

    // Refuses a LUN request (throws Exception) before anything is created.
    void ValidateLunCreation(const LunInfo& lun);

  private:
    // The parameters of a request that changes something at the service.
    struct WriteParams : RequestParams {};

    void Login();
    // The one path of every request but release: sends, then checks that the
    // reply is a struct whose "resultCode" is 0.
    XmlRpcResponse Call(const std::string& methodName, const RequestParams& params);
    // The same over a connection of its own, which is never reused: curl
    // sends a request again when a reused connection closes before any reply,
    // and a write must not reach the service twice.
    XmlRpcResponse Call(const std::string& methodName, const WriteParams& params);
    // The same over a connection of its own, for a request whose time limit
    // differs from options.timeoutMs.
    XmlRpcResponse Call(const std::string& methodName, const RequestParams& params,
                        int32_t timeLimitMs);
    // A read without own parameters.
    XmlRpcResponse Query(const std::string& methodName);
    XmlRpcResponse GetTargetInfo(int32_t targetIndex);

    RequestParams Read(std::initializer_list<xmlrpc_c::value> own = {}) const;
    WriteParams Write(std::initializer_list<xmlrpc_c::value> own) const;
    // Sends through `client` and returns the reply value as it came.
    xmlrpc_c::value Send(xmlrpc_c::client_xml& client, const std::string& methodName,
                         const RequestParams& params);
    XmlRpcResponse Check(const std::string& methodName, const xmlrpc_c::value& reply);

    ClientOptions options;
    ConnectionSettings connection;
    int32_t clientID = -1;
    std::unique_ptr<xmlrpc_c::clientXmlTransport_curl> transport;
    std::unique_ptr<xmlrpc_c::client_xml> rpcClient;
    std::unique_ptr<xmlrpc_c::carriageParm_curl0> endpoint;
};

}  // namespace zarn::norvo::xmlrpc
