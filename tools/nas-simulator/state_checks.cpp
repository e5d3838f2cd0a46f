/*
 * Checks a freshly read NAS model for contradictions and fills in the values that follow from the
 * rest. The checks run from the parts that others refer to towards the parts that refer to them:
 * controllers, disks and RAID groups, pools, volumes, targets, LUNs, then the service binding.
 * Later checks rely on earlier ones, for instance when a LUN's owner is looked up through its
 * pool. The first problem ends the run with an exception that names the list and position, so a
 * model is usable only after CompleteAndCheck has returned.
 */
#include "state_checks.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "naming.h"
#include "refusal.h"

namespace zarn::simulator {

namespace {

[[noreturn]] void Inconsistent(const std::string& where, const std::string& problem) {
    throw std::runtime_error(where + ": " + problem);
}

std::string Place(const char* list, size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

// Numbers of LUNs, targets and RAID groups are unsigned on the client side.
void NotNegative(int32_t number, const std::string& where, const char* what) {
    if (number < 0) {
        Inconsistent(where, std::string(what) + " must not be negative");
    }
}

// Fails on the second sighting of a key, since insert then reports that nothing was added. The
// caller keeps the set across its whole loop and so decides how far uniqueness reaches.
template <class Key>
void Unique(std::set<Key>& seen, const Key& key, const std::string& where, const char* what) {
    if (!seen.insert(key).second) {
        Inconsistent(where, std::string("repeats the ") + what);
    }
}

void CheckControllers(const NasModel& nas) {
    const auto& controllers = nas.system.controllers;
    if (controllers.empty() || controllers.size() > 2) {
        Inconsistent("system.controllers", "a NAS has one or two controllers");
    }
    // The service reports each target's IQN of SCA and of SCB; with two
    // controllers they must be exactly those two.
    if (controllers.size() == 2 && (controllers[0].name != "SCA" || controllers[1].name != "SCB")) {
        Inconsistent("system.controllers", "two controllers are named \"SCA\" and \"SCB\"");
    }
}

bool IsController(const NasModel& nas, const std::string& name) {
    const auto& controllers = nas.system.controllers;
    return std::any_of(controllers.begin(), controllers.end(),
                       [&](const Controller& c) { return c.name == name; });
}

void CheckDisksAndRaids(NasModel& nas) {
    std::set<std::string> disks;
    for (size_t i = 0; i < nas.disks.size(); ++i) {
        const std::string& hdNo = nas.disks[i].hdNo;
        if (hdNo.empty() || hdNo.find(',') != std::string::npos) {
            Inconsistent(Place("disks", i), "hdNo must be a non-empty text without commas");
        }
        Unique(disks, hdNo, Place("disks", i), "hdNo");
    }
    std::set<int32_t> raidIds;
    std::set<std::string> used;
    for (size_t i = 0; i < nas.raids.size(); ++i) {
        const RaidGroup& raid = nas.raids[i];
        NotNegative(raid.raidId, Place("raidGroups", i), "raidId");
        Unique(raidIds, raid.raidId, Place("raidGroups", i), "raidId");
        // Spares are checked together with the data disks, so a disk named in both lists of one
        // group counts as used twice, just like a disk shared by two groups.
        std::vector<std::string> members = raid.pdList;
        members.insert(members.end(), raid.spareHdList.begin(), raid.spareHdList.end());
        for (const std::string& hdNo : members) {
            if (disks.count(hdNo) == 0) {
                Inconsistent(Place("raidGroups", i), "disk '" + hdNo + "' does not exist");
            }
            Unique(used, hdNo, Place("raidGroups", i), "use of a disk");
        }
    }
    // Has to wait until every group has been read, because a later group may still claim a disk.
    // With disks 1 to 3, a group on 1 and 2, and no global spare, only disk 3 becomes creatable.
    for (Disk& disk : nas.disks) {
        disk.isCreatable = used.count(disk.hdNo) == 0 && !disk.hdGlobalSpare;
    }
}

void CheckPools(const NasModel& nas) {
    std::set<std::string> ids;
    // Shared by all pools, so a RAID group is refused both when two pools name it and when one
    // pool names it twice.
    std::set<int32_t> raidsInPools;
    for (size_t i = 0; i < nas.pools.size(); ++i) {
        const Pool& pool = nas.pools[i];
        const std::string where = Place("pools", i);
        Unique(ids, pool.poolID, where, "poolID");
        if (!IsController(nas, pool.poolOwner)) {
            Inconsistent(where, "poolOwner '" + pool.poolOwner + "' names no controller");
        }
        // Equal values are fine and mean that nothing is used. CheckLuns later subtracts the free
        // size from the capacity and depends on this order, as an unsigned difference would wrap
        // round to a huge number.
        if (pool.poolFreesize > pool.poolCapacity) {
            Inconsistent(where, "poolFreesize is larger than poolCapacity");
        }
        for (const int32_t raidId : pool.raidIds) {
            if (std::none_of(nas.raids.begin(), nas.raids.end(),
                             [&](const RaidGroup& r) { return r.raidId == raidId; })) {
                Inconsistent(where, "RAID group " + std::to_string(raidId) + " does not exist");
            }
            Unique(raidsInPools, raidId, where, "use of a RAID group");
        }
    }
}

bool IsPool(const NasModel& nas, const std::string& poolID) {
    return std::any_of(nas.pools.begin(), nas.pools.end(),
                       [&](const Pool& p) { return p.poolID == poolID; });
}

// Has to pass before CheckLuns, which searches these volumes for the one that holds a LUN's path.
void CheckVolumes(const NasModel& nas) {
    for (size_t i = 0; i < nas.volumes.size(); ++i) {
        if (nas.volumes[i].volPath.empty()) {
            Inconsistent(Place("volumes", i), "volPath is empty");
        }
        if (!IsPool(nas, nas.volumes[i].poolID)) {
            Inconsistent(Place("volumes", i),
                         "pool '" + nas.volumes[i].poolID + "' does not exist");
        }
    }
}

void CheckTargets(const NasModel& nas) {
    std::set<int32_t> indexes;
    std::set<std::string> names;
    const bool twoControllers = nas.system.controllers.size() == 2;
    for (size_t i = 0; i < nas.targets.size(); ++i) {
        const Target& target = nas.targets[i];
        const std::string where = Place("targets", i);
        NotNegative(target.targetIndex, where, "targetIndex");
        Unique(indexes, target.targetIndex, where, "targetIndex");
        Unique(names, target.targetName, where, "targetName");
        const std::string problem = TargetNameProblem(target.targetName);
        if (!problem.empty()) {
            Inconsistent(where, problem);
        }
        // An empty owner is accepted only on a NAS with one controller. With two, the owner must
        // be "SCA" or "SCB", the names that CheckControllers has enforced; a non-empty owner on a
        // single controller must match that controller's name.
        const bool ownerOk =
            target.targetOwner.empty() ? !twoControllers : IsController(nas, target.targetOwner);
        if (!ownerOk) {
            Inconsistent(where, "targetOwner '" + target.targetOwner + "' names no controller");
        }
    }
}

void CheckLuns(NasModel& nas) {
    std::set<int32_t> indexes;
    std::set<std::string> names;
    std::map<std::string, uint64_t> thickBytes;
    for (size_t i = 0; i < nas.luns.size(); ++i) {
        Lun& lun = nas.luns[i];
        const std::string where = Place("luns", i);
        NotNegative(lun.lunIndex, where, "lunIndex");
        Unique(indexes, lun.lunIndex, where, "lunIndex");
        Unique(names, lun.lunName, where, "lunName");
        const std::string problem = LunNameProblem(lun.lunName);
        if (!problem.empty()) {
            Inconsistent(where, problem);
        }
        if (!IsPool(nas, lun.poolID)) {
            Inconsistent(where, "pool '" + lun.poolID + "' does not exist");
        }
        // Only LUNs of a type other than 0 are tied to a volume, so for type 0 the path is not
        // looked at.
        if (lun.lunType != 0) {
            // The lookup answers a path outside every volume with a Refusal, which is meant for
            // clients. It is turned into the error of a state file here, so that the message also
            // says which LUN is at fault. The mismatch thrown inside the block is a plain
            // std::runtime_error and passes the handler by.
            try {
                if (nas.FindVolumeHolding(lun.lunPath).poolID != lun.poolID) {
                    Inconsistent(where, "lunPath lies in a volume of another pool");
                }
            } catch (const Refusal& e) {
                Inconsistent(where, e.what());
            }
        }
        for (const int32_t targetIndex : lun.lunTargetList) {
            if (std::none_of(nas.targets.begin(), nas.targets.end(),
                             [&](const Target& t) { return t.targetIndex == targetIndex; })) {
                Inconsistent(where, "target " + std::to_string(targetIndex) + " does not exist");
            }
        }
        // Thin LUNs are left out of the sum, so their capacities may exceed what the pool has in
        // use.
        if (!lun.isThinProvision) {
            thickBytes[lun.poolID] += lun.lunCapacity;
        }
        // Both lookups depend on earlier checks: the pool was found just above, and CheckPools has
        // made sure that its owner names a controller.
        lun.Owner = nas.OwnerNumber(nas.FindPool(lun.poolID).poolOwner);
        // An identifier given in the file is kept; only an empty one is derived, from the serial
        // number and the LUN's unique index.
        if (lun.lunNaa.empty()) {
            lun.lunNaa = LunNaa(nas.system.serialNumber, lun.lunIndex);
        }
    }
    for (const Pool& pool : nas.pools) {
        // A pool of 1000 bytes with 400 free has 600 in use: thick LUNs of 250 and 350 just fit,
        // one more byte does not. A pool without thick LUNs gets a sum of 0 from the map's
        // operator[] and passes.
        if (thickBytes[pool.poolID] > pool.poolCapacity - pool.poolFreesize) {
            Inconsistent("pool '" + pool.poolID + "'",
                         "its thick LUNs take more than poolCapacity - poolFreesize");
        }
    }
}

void CheckServiceBinding(const NasModel& nas) {
    std::set<std::string> ports;
    for (size_t i = 0; i < nas.ports.size(); ++i) {
        Unique(ports, nas.ports[i].interfaceName, Place("networkPorts", i), "interfaceName");
    }
    const auto& services = nas.serviceBinding.services;
    for (size_t i = 0; i < services.size(); ++i) {
        for (const std::string& name : services[i].interfaces) {
            if (ports.count(name) == 0) {
                Inconsistent("serviceBinding." + Place("services", i),
                             "interface '" + name + "' is no network port");
            }
        }
    }
}

// One more than the highest number in use, or 0 for an empty list. Numbers 0 and 3 give 4, so gaps
// are not filled. The sum is made in 64 bits because a record may hold 2147483647, whose successor
// does not fit int32_t.
template <class Records, class Number>
int64_t NextNumber(const Records& records, Number number) {
    int64_t next = 0;
    for (const auto& record : records) {
        next = std::max(next, int64_t{number(record)} + 1);
    }
    return next;
}

}  // namespace

void CompleteAndCheck(NasModel& nas) {
    CheckControllers(nas);
    CheckDisksAndRaids(nas);
    CheckPools(nas);
    CheckVolumes(nas);
    CheckTargets(nas);
    CheckLuns(nas);
    CheckServiceBinding(nas);
    nas.nextLunIndex = NextNumber(nas.luns, [](const Lun& l) { return l.lunIndex; });
    nas.nextTargetIndex = NextNumber(nas.targets, [](const Target& t) { return t.targetIndex; });
    nas.nextRaidId = NextNumber(nas.raids, [](const RaidGroup& r) { return r.raidId; });
    // Pool identifiers are texts, so this number comes from the count instead of a maximum: 1
    // without pools, 3 with two.
    nas.nextPoolNumber = static_cast<int64_t>(nas.pools.size()) + 1;
}

}  // namespace zarn::simulator
