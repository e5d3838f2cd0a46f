#pragma once

// The raw twins: what a caller writes with xmlrpc-c alone. One client_xml with
// the default curl transport, reused for every call; replies walked through
// xmlrpc-c's C interface into plain structs holding the same members that the
// client library's records hold.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xmlrpc-c/base.hpp>

namespace xmlrpc_c {
class clientXmlTransport_curl;
class client_xml;
class carriageParm_curl0;
}  // namespace xmlrpc_c

namespace zarn::bench::raw {

struct Lun {
    int32_t lunStatus = 0;
    uint32_t lunIndex = 0;
    std::string lunName;
    std::string lunNaa;
    uint64_t lunCapacity = 0;
    std::string lunPath;
    int32_t lunType = 0;
    bool isThinProvision = false;
    std::string poolID;
    double progress = 0.0;
    bool encryptionEnabled = false;
    bool isLocked = false;
    uint64_t blockSize = 0;
    int32_t Owner = 0;
    std::vector<uint32_t> lunTargetList;
};

struct Portal {
    bool bServiceEnable = false;
    bool bISNSEnable = false;
    uint32_t servicePort = 0;
    std::string ISNSIP;
    std::string targetIQNPostfix;
    std::string targetIQNPrefix;
};

struct Target {
    std::string targetOwner;
    uint32_t targetIndex = 0;
    std::string targetName;
    int32_t targetStatus = 0;
    std::string targetIqn;
    std::string targetIqnB;
    std::vector<uint32_t> mappedLunIDList;
    std::vector<std::string> targetAclList;
};

struct IscsiAll {
    Portal portal;
    std::vector<Lun> luns;
    std::vector<Target> targets;
};

struct RaidGroup {
    int32_t memberID = 0;
    int32_t raidLevel = 0;
};

struct Pool {
    std::string poolID;
    uint64_t poolCapacity = 0;
    uint64_t poolFreesize = 0;
    std::string poolOwner;
    int32_t poolStatus = 0;
    std::string poolUuid;
    std::string poolName;
    std::vector<RaidGroup> poolRaidInfo;
};

struct System {
    std::string serialNumber;
    std::string modelName;
    std::string internalModelName;
    std::vector<std::string> controllers;
};

// Raises xmlrpc-c's reply size limit as the client library does: the large
// lists exceed the default 512 KiB.
void RaiseReplyLimit();

class Client {
  public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // One synchronous call; the reply value as xmlrpc-c returns it. Throws
    // xmlrpc-c's error for transport failures and faults.
    xmlrpc_c::value Call(const std::string& method, const xmlrpc_c::paramList& params);

  private:
    std::unique_ptr<xmlrpc_c::clientXmlTransport_curl> transport;
    std::unique_ptr<xmlrpc_c::client_xml> client;
    std::unique_ptr<xmlrpc_c::carriageParm_curl0> endpoint;
};

// (clientID, own..., false, 30000): the frame of a read.
xmlrpc_c::paramList ReadParams(int32_t clientID, std::vector<xmlrpc_c::value> own = {});
// (clientID, own..., 30000): the frame of a write.
xmlrpc_c::paramList WriteParams(int32_t clientID, std::vector<xmlrpc_c::value> own);

// The walks. Each checks that the reply is a struct with "resultCode" 0 and
// reads "resultMessage", then reads the members; throws std::runtime_error
// when a member is missing or of another type.
void CheckResult(const xmlrpc_c::value& reply);
Lun WalkLunInfo(const xmlrpc_c::value& reply);
std::vector<Lun> WalkLunList(const xmlrpc_c::value& reply);
IscsiAll WalkIscsiAllInfo(const xmlrpc_c::value& reply);
Pool WalkPoolInfo(const xmlrpc_c::value& reply);
System WalkSystemInfo(const xmlrpc_c::value& reply);
int32_t WalkInt(const xmlrpc_c::value& reply, const char* key);

}  // namespace zarn::bench::raw
