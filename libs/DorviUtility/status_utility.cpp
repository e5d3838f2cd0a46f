/*
 * Translates LUN, pool and disk states into CIM OperationalStatus numbers and finds a LUN or pool
 * in a list. The translations keep no state; the lookups scan from the front and throw when
 * nothing matches, so callers never test for null.
 */
#include <dorvi/status_utility.h>

#include <dorvi/exception.h>

namespace zarn::dorvi::util {

namespace {

// CIM OperationalStatus values (CIM_ManagedSystemElement).
constexpr int32_t kUnknown = 0;
constexpr int32_t kOther = 1;
constexpr int32_t kOk = 2;
constexpr int32_t kError = 6;
constexpr int32_t kNonRecoverableError = 7;
constexpr int32_t kRelocating = 19;

}  // namespace

int32_t GetOperationalStatus(const norvo::LunInfo& lun) {
    // Only -1 counts as an error. CreateLunInfo turns the service's status 3 into 0, so such a LUN
    // reports 2.
    return lun.lunStatus == -1 ? kError : kOk;
}

int32_t GetOperationalStatus(const norvo::PoolInfo& pool) {
    switch (pool.poolStatus) {
        case -3:
            return kNonRecoverableError;
        case 0:
            return kOk;
        case 255:
            return kUnknown;
        default:  // includes -2, the service's code 5
            return kOther;
    }
}

// CreateDiskInfo casts the raw number to the enum, so values outside the cases can arrive here.
int32_t GetOperationalStatus(norvo::DiskStatus status) {
    switch (status) {
        case norvo::DiskStatus::Ok:
            return kOk;
        case norvo::DiskStatus::Relocating:
            return kRelocating;
        case norvo::DiskStatus::UnknownMinus9:
        case norvo::DiskStatus::UnknownMinus5:
            return kUnknown;
    }
    return kUnknown;  // codes without an enumerator
}

// The lookups hand out the caller's own element, which it may change.

norvo::LunInfo& FindLun(const std::vector<norvo::LunInfo>& luns, uint32_t lunIndex) {
    for (const norvo::LunInfo& lun : luns) {
        if (lun.lunIndex == lunIndex) {
            // The result refers into the vector, so it dangles once the vector reallocates or
            // drops the element.
            return const_cast<norvo::LunInfo&>(lun);
        }
    }
    throw Exception("Cannot find any lun with lun index = " + std::to_string(lunIndex));
}

norvo::PoolInfo& FindPool(const std::vector<norvo::PoolInfo>& pools, const std::string& poolID) {
    for (const norvo::PoolInfo& pool : pools) {
        if (pool.poolID == poolID) {
            return const_cast<norvo::PoolInfo&>(pool);
        }
    }
    throw Exception("Cannot find any pool with pool id = " + poolID);
}

}  // namespace zarn::dorvi::util
