#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <dorvi/export.h>
#include <norvo/disk.h>
#include <norvo/lun.h>
#include <norvo/pool.h>

namespace zarn::dorvi::util {

// --- CIM OperationalStatus ---
// Values of the CIM OperationalStatus value map: 0 Unknown, 1 Other, 2 OK,
// 6 Error, 7 Non-Recoverable Error, 19 Relocating. None of these throws.

// 6 for lunStatus -1, otherwise 2.
DORVI_EXPORT int32_t GetOperationalStatus(const norvo::LunInfo& lun);
// 7 for poolStatus -3, 2 for 0, 0 for 255, otherwise 1.
DORVI_EXPORT int32_t GetOperationalStatus(const norvo::PoolInfo& pool);
// 2 for Ok, 19 for Relocating, otherwise 0.
DORVI_EXPORT int32_t GetOperationalStatus(norvo::DiskStatus status);

// --- Lookups ---
// Both return the first match as a modifiable reference into the caller's
// sequence, although it is taken as const; it stays valid while the sequence
// does.

// The LUN whose lunIndex is lunIndex. Throws Exception "Cannot find any lun
// with lun index = " + the index in decimal.
DORVI_EXPORT norvo::LunInfo& FindLun(const std::vector<norvo::LunInfo>& luns, uint32_t lunIndex);
// The pool whose poolID equals poolID exactly, with case. Throws Exception
// "Cannot find any pool with pool id = " + poolID.
DORVI_EXPORT norvo::PoolInfo& FindPool(const std::vector<norvo::PoolInfo>& pools,
                                       const std::string& poolID);

}  // namespace zarn::dorvi::util
