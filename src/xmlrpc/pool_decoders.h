#pragma once

#include <vector>

#include <norvo/pool.h>

#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {

// One pool struct, short form (with "lunMetaReserveRatio") or full form.
PoolInfo CreatePoolInfo(const XmlRpcMap& pool);

// One RAID-group struct; its disk lists are comma-separated texts.
RaidInfo CreateRaidInfo(const XmlRpcMap& raid);

// The reply of getVolsInfo: the volumes of "volsInfo" in byte-wise order of
// their member names.
std::vector<VolumeInfo> CreateVolumeInfoList(const XmlRpcMap& reply);

}  // namespace zarn::norvo::xmlrpc
