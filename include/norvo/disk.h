#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <norvo/move_only_class.h>
#include <norvo/pool.h>

namespace zarn::norvo {

// The service's disk status code. Codes without an enumerator are kept as
// received.
enum class DiskStatus : int32_t {
    UnknownMinus9 = -9,
    UnknownMinus5 = -5,
    Ok = 0,
    Relocating = 6,
};

struct NORVO_EXPORT DiskInfo : MoveOnlyClass {
    DiskStatus hdStatus = DiskStatus::Ok;
    bool isCreatable = false;
    bool hdGlobalSpare = false;
    bool hdIfssd = false;
    std::string pdType;
    std::string hdNo;
    std::string hdRevision;
    uint64_t capacityBytes = 0;
    uint32_t hdRpm = 0;  // a negative code on the wire wraps modulo 2^32
};

struct NORVO_EXPORT DiskHealth : MoveOnlyClass {
    std::string Id;
    int32_t Summary = 0;
};

struct NORVO_EXPORT DriveInfo : MoveOnlyClass {
    std::string modelFamily;
    std::string model;
    std::string serial;
};

// The storage pools and RAID groups of the NAS. The RAID entries of each pool
// carry the disk lists of the group of the same raidId in raidList.
struct NORVO_EXPORT Enclosure : MoveOnlyClass {
    std::vector<PoolInfo> poolList;
    std::vector<RaidInfo> raidList;
};

}  // namespace zarn::norvo
