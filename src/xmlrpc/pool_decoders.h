#pragma once

#include <cstddef>
#include <vector>

#include <norvo/pool.h>

#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {

// The disk entries that the RAID groups of one reply may make, their copies
// included. Each entry is a string of its own, 32 bytes for a comma of the
// reply: a hostile list would cost 32 times its size, so the lists of one
// reply are refused beyond more disks than any NAS holds.
class DiskEntryBudget {
  public:
    static constexpr size_t kMaxEntries = 131072;

    // Throws Exception when `entries` more (from the list `key`) pass the
    // limit; nothing is taken then.
    void Take(size_t entries, const char* key);

  private:
    size_t taken = 0;
};

// One pool struct, short form (with "lunMetaReserveRatio") or full form.
PoolInfo CreatePoolInfo(const XmlRpcMap& pool);
PoolInfo CreatePoolInfo(const XmlRpcMap& pool, DiskEntryBudget& budget);

// One RAID-group struct; its disk lists are comma-separated texts.
RaidInfo CreateRaidInfo(const XmlRpcMap& raid);
RaidInfo CreateRaidInfo(const XmlRpcMap& raid, DiskEntryBudget& budget);

// Arrays of either, all their disk lists within one budget.
std::vector<PoolInfo> CreatePoolList(const XmlRpcValue& array, DiskEntryBudget& budget);
std::vector<RaidInfo> CreateRaidList(const XmlRpcValue& array, DiskEntryBudget& budget);

// The reply of getVolsInfo: the volumes of "volsInfo" in byte-wise order of
// their member names.
std::vector<VolumeInfo> CreateVolumeInfoList(const XmlRpcMap& reply);

}  // namespace zarn::norvo::xmlrpc
