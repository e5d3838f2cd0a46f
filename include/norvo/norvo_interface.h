#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <norvo/disk.h>
#include <norvo/export.h>
#include <norvo/iscsi.h>
#include <norvo/lun.h>
#include <norvo/pool.h>
#include <norvo/system.h>

namespace zarn::norvo {

// The management API of one NAS. Every operation is one synchronous call to
// the management service (CreateLun makes up to three, CreateTarget two) and
// returns its record by value, moved out; nothing is cached between calls.
//
// What to catch, for what to do (all but the last two in <norvo/exception.h>):
//
//   NorvoException   the service answered with a non-zero result code: method
//                    names the call it refused (for CreateLun and CreateTarget
//                    maybe one of their reads), resultCode and resultMessage
//                    say why. Catch it before Exception, of which it is one.
//   Exception        the library refused the call or the reply itself: an
//                    argument or state it checks, a text that cannot travel in
//                    XML ("Cannot send <method>: parameter N ..."; nothing was
//                    sent), a reply that is no struct ("Invalid usage"), lacks
//                    a member ("Cannot find \"<key>\" in the map.") or holds
//                    the wrong type ("Conversion error: name=..., what=...."),
//                    the decoders' own checks named at each operation, RAID
//                    groups listing more than 131072 disk entries in one reply
//                    ("The reply lists more disks than any NAS holds: ..."),
//                    and libcurl refusing its set-up or an option before
//                    anything is sent (curl's text in the message).
//   XmlRpcError      the exchange itself failed (a std::runtime_error, not an
//                    Exception); `reason` says whether the request may have
//                    reached the service, MayHaveReachedService() in one word:
//                      Transport       nothing was sent: no connection could
//                                      be made. Safe to send again.
//                      Unanswered      the request was sent, at least in part,
//                                      and no complete answer came back
//                                      (dropped, timed out): a write may have
//                                      happened; read back before retrying.
//                      HttpStatus      a reply other than HTTP 200 (httpStatus);
//                      MalformedReply  a body that is no XML-RPC response;
//                      Fault           an XML-RPC fault (faultCode, faultString);
//                      ReplyTooLarge   over 64 MiB of reply XML.
//                    The last four mean a reply came, so the request reached
//                    the service: for a write, read back what it did.
//   std::invalid_argument, std::out_of_range
//                    a number text of the reply that is no number or too
//                    large, passed through as the standard conversions word
//                    it: "invalid stoull argument" / "stoull argument out of
//                    range" (64-bit sizes), "invalid stoul argument" / "stoul
//                    argument out of range" (a target's mapped LUNs), "invalid
//                    stoi argument" / "stoi argument out of range" (a port's
//                    status), "invalid stod argument" / "stod argument out of
//                    range" (a pool's reserve ratio). The reply is unusable.
//
// Beside these only std::bad_alloc, when memory runs out. Nothing is retried
// by the client. A caller that wants one type catches Exception and
// std::exception.
//
// Reads and writes. Every request, read, write or registration, goes out on
// a connection of its own that has carried nothing before and is closed
// after its answer: it reaches the service at most once, a dropped
// connection fails the call (Unanswered) instead of sending it again, and no
// response the service sent before the request can be taken for its answer.
//
// A client takes no lock: callers that share one between threads serialise
// its calls. Operations other than Init and Release do not check the client
// state; before Init they are sent with the client identifier -1 and the
// service answers with its own result code (NorvoException).
class NORVO_EXPORT Norvo {
  public:
    Norvo();
    Norvo(const Norvo& other);
    Norvo& operator=(const Norvo& other);
    virtual ~Norvo();

    // --- Registration ---

    // Registers with the management service (init), then logs in to the NAS
    // (login). Throws Exception "The client has been initialized." on an
    // initialised client, sending nothing. When the login fails (refused, or
    // its exchange broken), the registration is released before the error
    // reaches the caller, who gets the login's error as it was (a release
    // that fails too is only logged), and the client is not initialised:
    // Init may be called again.
    virtual void Init() = 0;
    // Ends the registration. Throws Exception "The client has been shutdown."
    // on a client that is not initialised, sending nothing; a reply that is no
    // int is a conversion Exception. A refusal of the service (a non-zero int)
    // throws nothing: it is logged and the client stays initialised.
    virtual void Release() = 0;

    // --- Disks ---

    // Read. The health of one disk: its Id and Summary as the NAS reports them.
    virtual DiskHealth GetDiskHealth(const std::string& diskId) = 0;
    // Read. Model family, model and serial number of one disk.
    virtual DriveInfo GetDriveInfo(const std::string& diskId) = 0;

    // --- LUNs ---

    // Write. Creates a block-based (lunType 0, sectorSize sent in decimal) or
    // file-based LUN (at lunPath) of lun.lunCapacity bytes, sent in whole GiB
    // (rounded down), and returns the new LUN's index. Refused with an
    // Exception, before anything is created, when the size is 2^31 GiB or
    // more, the name is longer than 128 bytes, an existing LUN has the same
    // name (GetLunList, a read) or a thick LUN does not fit the free space of
    // its pool (GetPoolInfo, a read); in that order.
    virtual uint32_t CreateLun(const LunInfo& lun) = 0;
    // Read. One LUN; its sectorSize is never read from the service and stays 0.
    virtual LunInfo GetLunInfo(uint32_t lunIndex) = 0;
    // Read. Every LUN, in the service's order; one bad entry fails the list.
    virtual std::vector<LunInfo> GetLunList() = 0;
    // Write. Resizes the LUN lun.lunIndex to lun.lunCapacity bytes (sent in GiB,
    // fraction kept); its name, path, status and thin flag travel as given.
    virtual void EditIscsiLunCapacity(const LunInfo& lun) = 0;
    // Write. Sets the LUN's status code; both values pass to the service as given.
    virtual void EditIscsiLunStatus(int32_t lunIndex, int32_t lunStatus, bool statusFlag) = 0;
    // Write. Deletes the LUN.
    virtual void DeleteIscsiLun(int32_t lunIndex) = 0;
    // Write. Maps the LUN to the target (by their indexes).
    virtual void MapLunToTarget(int32_t lunIndex, int32_t targetIndex) = 0;
    // Write. Undoes MapLunToTarget.
    virtual void UnmapLunFromTarget(int32_t lunIndex, int32_t targetIndex) = 0;

    // --- Network ---

    // Read. One interface per IPv4 port, in the service's order, each with the
    // IPv6 entry of the same position (none when the NAS lists no IPv6 ports).
    // Throws Exception "The length of Ipv4 list and ipv6 list is different."
    virtual NetworkInfo GetNetworkInfo() = 0;
    // Read. Whether service binding is on, and for each service the enabled
    // flag of each interface, by name; a repeated name keeps its first entry.
    // Throws Exception "Inconsistent length of the two interface list".
    virtual ServiceBindingInfo GetServiceBinding() = 0;

    // --- Pools ---

    // Write, with a time limit of ten minutes instead of the client's. Creates
    // a pool from the member disks (sent joined by commas, after poolSpec) and
    // returns its identifier.
    virtual std::string CreatePool(const std::vector<std::string>& memberIds,
                                   const std::string& poolSpec) = 0;
    // Write. Removes the pool.
    virtual void RemovePool(const std::string& poolID) = 0;
    // Read. One pool: in the short form the NAS sends (with a reserve ratio)
    // name, UUID and RAID groups stay empty; in the full form they are set,
    // each group with its disk lists.
    virtual PoolInfo GetPoolInfo(const std::string& poolID) = 0;

    // --- iSCSI targets ---

    // Write, then a read. Creates a target owned by targetOwner and returns it
    // as the NAS then reports it, with targetOwner as given. When the read
    // fails the target exists all the same: nothing is undone.
    virtual TargetInfo CreateTarget(const std::string& targetName, ControllerId targetOwner,
                                    bool targetFlag) = 0;
    // Write. Lets the initiator, under its alias, into the target's access list.
    virtual void AddTargetInitByIqnWithAlias(const std::string& target,
                                             const std::string& initiatorIqn,
                                             const std::string& initiatorAlias) = 0;
    // Write. Removes the initiator from the target's access list.
    virtual void DeleteIscsiAcl(const std::string& target, const std::string& initiatorIqn) = 0;

    // --- Inventory and system ---

    // Read. Every volume with its path and pool, in the byte order of the
    // names the service files them under ("10" before "2").
    virtual std::vector<VolumeInfo> GetVolsInfo() = 0;
    // Read. The portal settings, every LUN and every target, in the service's
    // order. A target without an owner fails the whole call with Exception
    // "Invalid usage: zarn::norvo::xmlrpc::CreateTargetInfo".
    virtual IscsiInfo GetIscsiAllInfo() = 0;
    // Read. The model's limits and the features it supports.
    virtual ModelLimit GetModelLimit() = 0;
    // Read. Serial number, model names, model type and the controllers in the
    // service's order. Throws Exception "The model name '<name>' is
    // ill-formed." when the model name is not capital letters, one other
    // character and more.
    virtual SystemInfo GetSystemInfo() = 0;
    // Read. Every disk and every RAID group of the enclosure, in the
    // service's order.
    virtual DeviceInfo GetDeviceInfo() = 0;
    // Read. The pools and RAID groups; each pool's RAID entries carry the disk
    // lists of the group of the same id (the later one when ids repeat).
    virtual Enclosure GetEnclosure() = 0;
};

}  // namespace zarn::norvo
