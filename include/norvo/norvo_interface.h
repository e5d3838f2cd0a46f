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
// the management service (CreateLun and CreateTarget make up to three) and
// may throw: Exception for what the library finds itself, NorvoException for
// a non-zero result code of the service, the XML-RPC library's error
// (std::exception) when the transport fails or the reply is unreadable, and
// std::invalid_argument or std::out_of_range for bad decimal text in a reply.
//
// A client takes no lock: callers that share one between threads serialise
// its calls. Operations other than Init and Release do not check the client
// state; before Init they are sent with the client identifier -1.
class NORVO_EXPORT Norvo {
  public:
    Norvo();
    Norvo(const Norvo& other);
    Norvo& operator=(const Norvo& other);
    virtual ~Norvo();

    // --- Registration ---

    // Registers with the management service and logs in to the NAS. Throws
    // Exception "The client has been initialized." on an initialised client.
    virtual void Init() = 0;
    // Ends the registration. Throws Exception "The client has been shutdown."
    // on a client that is not initialised; a refusal of the service is logged
    // and the client stays initialised.
    virtual void Release() = 0;

    // --- Disks ---

    virtual DiskHealth GetDiskHealth(const std::string& diskId) = 0;
    virtual DriveInfo GetDriveInfo(const std::string& diskId) = 0;

    // --- LUNs ---

    // Creates a block-based (lunType 0) or file-based LUN of lun.lunCapacity
    // bytes, sent in whole GiB, and returns its index. Refused with an
    // Exception, before anything is created, when the name is longer than 128
    // bytes, an existing LUN has the same name, a thick LUN does not fit the
    // free space of its pool, or the size is 2^31 GiB or more.
    virtual uint32_t CreateLun(const LunInfo& lun) = 0;
    virtual LunInfo GetLunInfo(uint32_t lunIndex) = 0;
    virtual std::vector<LunInfo> GetLunList() = 0;
    // Resizes the LUN to lun.lunCapacity bytes (sent in GiB, fraction kept).
    virtual void EditIscsiLunCapacity(const LunInfo& lun) = 0;
    virtual void EditIscsiLunStatus(int32_t lunIndex, int32_t lunStatus, bool statusFlag) = 0;
    virtual void DeleteIscsiLun(int32_t lunIndex) = 0;
    virtual void MapLunToTarget(int32_t lunIndex, int32_t targetIndex) = 0;
    virtual void UnmapLunFromTarget(int32_t lunIndex, int32_t targetIndex) = 0;

    // --- Network ---

    virtual NetworkInfo GetNetworkInfo() = 0;
    virtual ServiceBindingInfo GetServiceBinding() = 0;

    // --- Pools ---

    // Creates a pool from the member disks and returns its identifier.
    virtual std::string CreatePool(const std::vector<std::string>& memberIds,
                                   const std::string& poolSpec) = 0;
    virtual void RemovePool(const std::string& poolID) = 0;
    virtual PoolInfo GetPoolInfo(const std::string& poolID) = 0;

    // --- iSCSI targets ---

    // Creates a target owned by targetOwner and returns it as the NAS
    // reports it, with targetOwner as given.
    virtual TargetInfo CreateTarget(const std::string& targetName, ControllerId targetOwner,
                                    bool targetFlag) = 0;
    virtual void AddTargetInitByIqnWithAlias(const std::string& target,
                                             const std::string& initiatorIqn,
                                             const std::string& initiatorAlias) = 0;
    virtual void DeleteIscsiAcl(const std::string& target, const std::string& initiatorIqn) = 0;

    // --- Inventory and system ---

    virtual std::vector<VolumeInfo> GetVolsInfo() = 0;
    virtual IscsiInfo GetIscsiAllInfo() = 0;
    virtual ModelLimit GetModelLimit() = 0;
    // Throws Exception when the model name is ill-formed.
    virtual SystemInfo GetSystemInfo() = 0;
    virtual DeviceInfo GetDeviceInfo() = 0;
    virtual Enclosure GetEnclosure() = 0;
};

}  // namespace zarn::norvo
