/*
 * Turns the operations of the Norvo interface into XML-RPC calls and their replies into records.
 * An operation builds a Request with Read, Write or Registration, Call sends it and checks the
 * result code, and a decoder makes a record of the returned struct where the operation needs one.
 * The state they share is clientID: Init takes it from the service's reply, framed requests carry
 * it as their first value, and Release puts it back to -1. Init therefore has to come before the
 * other operations.
 */
#include "xmlrpc/norvo_client.h"

#include <limits>
#include <string>

#include <glog/logging.h>
#include <boost/format.hpp>

#include <norvo/exception.h>

#include "xmlrpc/disk_decoders.h"
#include "xmlrpc/iscsi_decoders.h"
#include "xmlrpc/lun_decoders.h"
#include "xmlrpc/methods.h"
#include "xmlrpc/pool_decoders.h"
#include "xmlrpc/system_decoders.h"
#include "xmlrpc/wire/reply_parser.h"
#include "xmlrpc/wire/request_writer.h"

namespace zarn::norvo::xmlrpc {

namespace {

constexpr double kBytesPerGiB = 1073741824.0;

// Keeps the fraction: 1610612736 bytes give 1.5. EditIscsiLunCapacity sends that value as it is,
// while CreateLun cuts it to whole GiB.
double SizeInGiB(uint64_t bytes) {
    return static_cast<double>(bytes) / kBytesPerGiB;
}

// For flags that travel as an int; EditIscsiLunStatus sends its flag as an XML-RPC boolean
// instead, so the two forms must not be swapped at a call site.
int32_t FlagAsInt(bool flag) {
    return flag ? 1 : 0;
}

// The service has the request's own time limit for the NAS; the transport
// waits that long and this much more before it gives up, so that a stalled
// service cannot hold the caller's thread for good.
constexpr int32_t kTransportGraceMs = 30000;

}  // namespace

NorvoClient::NorvoClient(const ClientOptions& clientOptions,
                         const ConnectionSettings& connectionSettings)
    : options(clientOptions),
      connection(connectionSettings),
      transport(std::make_unique<HttpTransport>()) {}

// Sends nothing: the registration of an initialised client is not released.
NorvoClient::~NorvoClient() = default;

// Post is handed the parser for the reply, and Finish ends the parse before Result is taken. With
// the default limit of 30000 ms the transport waits 60000 ms, for a pool creation 630000 ms.
Value NorvoClient::Send(const Request& request) {
    const std::string body = WriteCall(request.method, request.params);
    ReplyParser parser(request.method);
    transport->Post(request.method, body, request.timeLimitMs + kTransportGraceMs, parser);
    parser.Finish();
    return parser.Result();
}

XmlRpcResponse NorvoClient::Call(const Request& request) {
    return Check(request.method, Send(request));
}

// The type is tested first because the result code is a member of the struct. Both members are
// read before the code is judged, so the message is looked up in successful replies too.
XmlRpcResponse NorvoClient::Check(const std::string& methodName, const Value& reply) {
    if (reply.Type() != ValueType::Struct) {
        throw Exception("Invalid usage");
    }
    XmlRpcResponse response(reply);
    const int32_t resultCode  = response.Get("resultCode").ToInt();
    std::string resultMessage = response.Get("resultMessage").ToString();
    if (resultCode != 0) {
        throw NorvoException(methodName, resultCode, std::move(resultMessage));
    }
    return response;
}

// With default options, getPoolInfo for pool "7" goes out as clientID, "7", false, 30000. The
// limit is also stored in the Request, from which Send works out the transport's wait.
Request NorvoClient::Read(const char* methodName, std::initializer_list<Value> own) const {
    return {methodName,
            Frame({clientID, options.queryFlag, options.timeoutMs}, RequestKind::Read, own),
            options.timeoutMs};
}

Request NorvoClient::Write(const char* methodName, std::initializer_list<Value> own) const {
    return Write(methodName, own, options.timeoutMs);
}

// The query flag only fills its place in FrameSettings; Frame leaves it out of a write. One
// timeLimitMs goes into both the frame and the Request, so the service's limit and the transport's
// wait stay in step.
Request NorvoClient::Write(const char* methodName, std::initializer_list<Value> own,
                           int32_t timeLimitMs) const {
    return {methodName, Frame({clientID, options.queryFlag, timeLimitMs}, RequestKind::Write, own),
            timeLimitMs};
}

// The values go out exactly as given: init has no identifier to frame with yet, and release passes
// clientID as its own parameter.
Request NorvoClient::Registration(const char* methodName,
                                  std::initializer_list<Value> params) const {
    RequestParams own;
    own.assign(params.begin(), params.end());
    return {methodName, own, options.timeoutMs};
}

// --- Registration ---

void NorvoClient::Init() {
    // An identifier of 0 or more means registered. A second Init would overwrite clientID, and the
    // first registration could then no longer be released.
    if (clientID >= 0) {
        throw Exception("The client has been initialized.");
    }
    const XmlRpcResponse reply = Call(Registration(
        method::kInit, {String(connection.host), Int(connection.port),
                        Int(static_cast<int32_t>(connection.protocol)), Int(options.timeoutMs)}));
    // Must be stored before Login, which is framed with it, and before the clean-up, which
    // releases it. If the init call itself throws, clientID is still -1 and Init can be called
    // again.
    clientID                   = reply.Get("clientID").ToInt();
    try {
        Login();
    } catch (...) {
        // A client that failed its set-up is destroyed or set up anew by its
        // caller, and a registration left behind would count against the
        // service's limit for every program on the host until it restarts.
        ReleaseAfterFailedLogin();
        // Passes on the login failure itself; the clean-up is noexcept, so an error of the release
        // cannot take its place.
        throw;
    }
}

void NorvoClient::ReleaseAfterFailedLogin() noexcept {
    try {
        ReleaseRegistration();
    } catch (const std::exception&) {
        LOG(ERROR) << "NORVO client shutdown operation failed.";
    }
    // Cleared even when the release was refused or failed, unlike in Release, so that Init accepts
    // a new attempt.
    clientID = -1;
}

// Uses Send instead of Call, because Check would throw on the non-struct reply. A refusal comes
// back as false, while a failed exchange still throws.
bool NorvoClient::ReleaseRegistration() {
    // Release answers with a bare int, not a struct with a result code.
    const int32_t result =
        XmlRpcValue(Send(Registration(method::kRelease, {Int(clientID)})), std::string()).ToInt();
    if (result != 0) {
        LOG(ERROR) << "NORVO client shutdown operation failed.";
    }
    return result == 0;
}

// The reply holds nothing used later; a refused login shows as the exception from Call.
void NorvoClient::Login() {
    Call(Write(method::kLogin,
               {String(connection.user), String(connection.password), String(options.loginExtra)}));
}

void NorvoClient::Release() {
    if (clientID < 0) {
        throw Exception("The client has been shutdown.");
    }
    // After a refusal or an exception clientID is kept, so Release can be called again for the
    // same registration.
    if (ReleaseRegistration()) {
        clientID = -1;
    }
}

// --- Disks ---

DiskHealth NorvoClient::GetDiskHealth(const std::string& diskId) {
    return CreateDiskHealth(Call(Read(method::kGetDiskHealth, {String(diskId)})));
}

DriveInfo NorvoClient::GetDriveInfo(const std::string& diskId) {
    return CreateDriveInfo(Call(Read(method::kGetDriveInfo, {String(diskId)})));
}

// --- LUNs ---

void NorvoClient::ValidateLunCreation(const LunInfo& lun) {
    // size() counts bytes, so a name with multi-byte characters reaches the limit sooner; 128
    // bytes pass, 129 do not.
    if (lun.lunName.size() > 128) {
        throw Exception("The maximum length of lun name is 128.");
    }
    // Fetches the whole LUN list for each creation; names are compared exactly, including case.
    for (const LunInfo& existing : GetLunList()) {
        if (existing.lunName == lun.lunName) {
            throw Exception("Duplicate lun name: " + lun.lunName);
        }
    }
    // A thin LUN skips this check and its getPoolInfo request. The sizes are compared in bytes,
    // before CreateLun drops any fraction of a GiB, and a request equal to the free size passes.
    if (!lun.isThinProvision) {
        const PoolInfo pool = GetPoolInfo(lun.poolID);
        if (lun.lunCapacity > pool.poolFreesize) {
            throw Exception((boost::format("The request size (%1% bytes) is larger than the pool "
                                           "available space (%2% bytes)") %
                             lun.lunCapacity % pool.poolFreesize)
                                .str());
        }
    }
}

uint32_t NorvoClient::CreateLun(const LunInfo& lun) {
    // The size travels as an int of whole GiB; refuse what it cannot carry
    // before anything is asked of the service.
    const double sizeInGiB = SizeInGiB(lun.lunCapacity);
    // This is 2^31, one more than int32_t holds. The test comes before the cast below because
    // converting an out-of-range double is undefined; 2147483647.5 still passes and is cut to
    // 2147483647.
    if (sizeInGiB >= 2147483648.0) {
        throw Exception("The request size (" + std::to_string(lun.lunCapacity) +
                        " bytes) is too large: at most 2147483647 GiB can be requested.");
    }
    ValidateLunCreation(lun);
    const int32_t wholeGiB = static_cast<int32_t>(sizeInGiB);
    // Type 0 is created in a pool and sends the sector size as text; other types are created at
    // lunPath and send neither pool nor sector size.
    const XmlRpcResponse reply =
        lun.lunType == 0
            ? Call(Write(method::kCreateBlockBasedLun,
                         {Int(FlagAsInt(lun.isThinProvision)), String(lun.lunName), Int(wholeGiB),
                          String(lun.poolID), String(std::to_string(lun.sectorSize))}))
            : Call(Write(method::kCreateFileBasedLun,
                         {Int(FlagAsInt(lun.isThinProvision)), String(lun.lunName), Int(wholeGiB),
                          String(lun.lunPath)}));
    return static_cast<uint32_t>(reply.Get("lunIndex").ToInt());
}

// The index travels as a signed int, and CreateLun casts it back the same way, so an index from
// there returns to the service unchanged.
LunInfo NorvoClient::GetLunInfo(uint32_t lunIndex) {
    return CreateLunInfo(Call(Read(method::kGetLunInfo, {Int(static_cast<int32_t>(lunIndex))})));
}

// Each element of "lunList" goes through the decoder that GetLunInfo uses, so both give records of
// the same form.
std::vector<LunInfo> NorvoClient::GetLunList() {
    return ToRecords(Call(Read(method::kGetLunList)).Get("lunList"), &CreateLunInfo);
}

// Capacity goes as a double here, so 1.5 GiB is sent as 1.5, not cut as in CreateLun.
void NorvoClient::EditIscsiLunCapacity(const LunInfo& lun) {
    Call(Write(method::kEditIscsiLunCapacity,
               {String(lun.lunName), Double(SizeInGiB(lun.lunCapacity)),
                Int(static_cast<int32_t>(lun.lunIndex)), String(lun.lunPath), Int(lun.lunStatus),
                Int(FlagAsInt(lun.isThinProvision)), String("GB")}));
}

void NorvoClient::EditIscsiLunStatus(int32_t lunIndex, int32_t lunStatus, bool statusFlag) {
    Call(Write(method::kEditIscsiLunStatus, {Int(lunIndex), Int(lunStatus), Boolean(statusFlag)}));
}

void NorvoClient::DeleteIscsiLun(int32_t lunIndex) {
    Call(Write(method::kDeleteIscsiLun, {Int(lunIndex)}));
}

void NorvoClient::MapLunToTarget(int32_t lunIndex, int32_t targetIndex) {
    Call(Write(method::kMapLunToTarget, {Int(lunIndex), Int(targetIndex)}));
}

void NorvoClient::UnmapLunFromTarget(int32_t lunIndex, int32_t targetIndex) {
    Call(Write(method::kUnmapLunFromTarget, {Int(lunIndex), Int(targetIndex)}));
}

// --- Network ---

NetworkInfo NorvoClient::GetNetworkInfo() {
    return CreateNetworkInfo(Call(Read(method::kGetNetworkInfo)));
}

ServiceBindingInfo NorvoClient::GetServiceBinding() {
    return CreateServiceBindingInfo(Call(Read(method::kGetServiceBinding)));
}

// --- Pools ---

std::string NorvoClient::CreatePool(const std::vector<std::string>& memberIds,
                                    const std::string& poolSpec) {
    std::string members;
    for (const std::string& id : memberIds) {
        members += id;
        members += ',';
    }
    // Removes the comma after the last identifier: "a" and "b" give "a,b". The test is needed
    // because pop_back on an empty string is undefined; an empty list is sent as empty text.
    if (!members.empty()) {
        members.pop_back();
    }
    // Pool creation takes its own time limit and carries no query flag; the
    // text argument goes before the joined list.
    const XmlRpcResponse reply = Call(
        Write(method::kCreatePool, {String(poolSpec), String(members)}, kPoolCreationTimeoutMs));
    return reply.Get("poolId").ToString();
}

void NorvoClient::RemovePool(const std::string& poolID) {
    Call(Write(method::kRemovePool, {String(poolID)}));
}

// ValidateLunCreation also calls this, for the free size of the pool.
PoolInfo NorvoClient::GetPoolInfo(const std::string& poolID) {
    return CreatePoolInfo(Call(Read(method::kGetPoolInfo, {String(poolID)})));
}

// --- iSCSI targets ---

XmlRpcResponse NorvoClient::GetTargetInfo(int32_t targetIndex) {
    return Call(Read(method::kGetTargetInfo, {Int(targetIndex)}));
}

// Takes two requests: the creation supplies the index, and a read with that index supplies the
// rest. The owner in the decoder call is the caller's argument. If the read fails, the target has
// already been created.
TargetInfo NorvoClient::CreateTarget(const std::string& targetName, ControllerId targetOwner,
                                     bool targetFlag) {
    const XmlRpcResponse created = Call(Write(
        method::kCreateTarget,
        {String(targetName), String(ControllerToText(targetOwner)), Int(FlagAsInt(targetFlag))}));
    return CreateTargetInfo(GetTargetInfo(created.Get("targetIndex").ToInt()), targetOwner);
}

void NorvoClient::AddTargetInitByIqnWithAlias(const std::string& target,
                                              const std::string& initiatorIqn,
                                              const std::string& initiatorAlias) {
    // The six values after the alias are fixed by the service's signature.
    Call(Write(method::kAddTargetInitByIqnWithAlias,
               {String(target), String(initiatorIqn), String(initiatorAlias), Int(0), String(""),
                String(""), Int(0), String(""), String("")}));
}

// The target is named by text here, not by the int index that mapping and unmapping use.
void NorvoClient::DeleteIscsiAcl(const std::string& target, const std::string& initiatorIqn) {
    Call(Write(method::kDeleteIscsiAcl, {String(target), String(initiatorIqn)}));
}

// --- Inventory and system ---

std::vector<VolumeInfo> NorvoClient::GetVolsInfo() {
    // The service expects an array holding the int 0 here.
    return CreateVolumeInfoList(Call(Read(method::kGetVolsInfo, {Array({Int(0)})})));
}

IscsiInfo NorvoClient::GetIscsiAllInfo() {
    return CreateIscsiInfo(Call(Read(method::kGetIscsiAllInfo)));
}

// With no values of its own, such a read sends just clientID, the query flag and the time limit.
ModelLimit NorvoClient::GetModelLimit() {
    return CreateModelLimit(Call(Read(method::kGetModelLimit)));
}

SystemInfo NorvoClient::GetSystemInfo() {
    return CreateSystemInfo(Call(Read(method::kGetSystemInfo)));
}

DeviceInfo NorvoClient::GetDeviceInfo() {
    return CreateDeviceInfo(Call(Read(method::kGetDeviceInfo)));
}

Enclosure NorvoClient::GetEnclosure() {
    return CreateEnclosure(Call(Read(method::kGetEnclosure)));
}

}  // namespace zarn::norvo::xmlrpc
