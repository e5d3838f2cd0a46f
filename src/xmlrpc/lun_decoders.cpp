// LUNs as the service sends them, alone (getLunInfo, beside the result
// members) or as the elements of a "lunList" array:
//
//   { lunStatus: int, lunIndex: int, lunName, lunNaa, lunCapacity: "bytes",
//     lunPath, lunType: int, isThinProvision: bool, poolID, progress: double,
//     encryptionEnabled: bool, isLocked: bool, blockSize: "bytes", Owner: int,
//     lunTargetList: [ int, ... ] }
//
// Every member is required; the sector size is never sent back.

#include "xmlrpc/lun_decoders.h"

#include <cstdint>
#include <vector>

namespace zarn::norvo::xmlrpc {

LunInfo CreateLunInfo(const XmlRpcMap& lun) {
    LunInfo info;
    info.lunStatus         = lun.Get("lunStatus").ToInt();
    info.lunIndex          = lun.Get("lunIndex").ToInt();  // unsigned: -1 wraps
    info.lunName           = lun.Get("lunName").ToString();
    info.lunNaa            = lun.Get("lunNaa").ToString();
    info.lunCapacity       = lun.Get("lunCapacity").ToUInt64();
    info.lunPath           = lun.Get("lunPath").ToString();
    info.lunType           = lun.Get("lunType").ToInt();
    info.isThinProvision   = lun.Get("isThinProvision").ToBool();
    info.poolID            = lun.Get("poolID").ToString();
    info.progress          = lun.Get("progress").ToDouble();
    info.encryptionEnabled = lun.Get("encryptionEnabled").ToBool();
    info.isLocked          = lun.Get("isLocked").ToBool();
    info.blockSize         = lun.Get("blockSize").ToUInt64();
    info.Owner             = lun.Get("Owner").ToInt();
    const auto& targets    = lun.Get("lunTargetList");
    info.lunTargetList.reserve(targets.ListSize());
    targets.ForEachElement([&](const XmlRpcValue& target) {
        info.lunTargetList.push_back(static_cast<uint32_t>(target.ToInt()));
    });
    // The service's status 3 is reported as 0.
    if (info.lunStatus == 3) {
        info.lunStatus = 0;
    }
    return info;
}

}  // namespace zarn::norvo::xmlrpc
