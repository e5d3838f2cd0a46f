#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <norvo/move_only_class.h>

namespace zarn::norvo {

// One RAID group, identified by raidId. A level-1 group with a single disk in
// pdList is reported with raidLevel -3.
struct NORVO_EXPORT RaidInfo : MoveOnlyClass {
    int32_t raidLevel = 0;
    std::vector<std::string> pdList;       // identifiers of the group's disks
    std::vector<std::string> spareHdList;  // identifiers of its spare disks
    uint32_t raidId = 0;
};

// One storage pool. The service's pool status 5 is reported as -2. A pool
// read in its short form carries lunMetaReserveRatio and no name, UUID or
// RAID groups; one read in its full form has lunMetaReserveRatio 0.0.
struct NORVO_EXPORT PoolInfo : MoveOnlyClass {
    int32_t poolStatus = 0;
    double lunMetaReserveRatio = 0.0;
    std::string poolID;
    std::string poolName;
    std::string poolOwner;
    std::string poolUuid;
    std::vector<RaidInfo> poolRaidInfo;
    uint64_t poolCapacity = 0;  // bytes
    uint64_t poolFreesize = 0;  // bytes
};

// One volume and the pool that holds it.
struct NORVO_EXPORT VolumeInfo : MoveOnlyClass {
    std::string volPath;
    std::string poolID;
};

}  // namespace zarn::norvo
