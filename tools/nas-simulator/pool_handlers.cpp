// createPool:  poolSpec ("raid0", "raid1", "raid5", "raid6", "raid10"), member disks joined
//              by commas, time limit 600000 -> { poolId }
// removePool:  poolID
// getPoolInfo: poolID -> the pool's short form beside the result members
// getVolsInfo: [0] -> { volsInfo: { "000000": { volPath, poolID }, ... } }

#include <algorithm>
#include <cstdio>
#include <set>

#include <xmlrpc-c/base.hpp>

#include "handlers.h"
#include "naming.h"
#include "refusal.h"
#include "replies.h"

namespace zarn::simulator {

namespace {

struct RaidRule {
    const char* poolSpec;
    int32_t level;
    size_t minDisks;
    // How many disks' worth of space the group offers.
    size_t (*dataDisks)(size_t disks);
    bool evenOnly;
};

// The subtractions cannot wrap, because UsableBytes checks minDisks before it calls dataDisks.
// With six disks of 100 bytes the rules give 600 for raid0, 100 for raid1, 500 for raid5, 400 for
// raid6 and 300 for raid10.
const RaidRule kRaidRules[] = {
    {"raid0", 0, 1, [](size_t n) { return n; }, false},
    {"raid1", 1, 2, [](size_t) { return size_t{1}; }, false},
    {"raid5", 5, 3, [](size_t n) { return n - 1; }, false},
    {"raid6", 6, 4, [](size_t n) { return n - 2; }, false},
    {"raid10", 10, 4, [](size_t n) { return n / 2; }, true},
};

// The match is exact, so "RAID5" is refused. The reference points into the static table and stays
// valid after the call.
const RaidRule& FindRule(const std::string& poolSpec) {
    for (const RaidRule& rule : kRaidRules) {
        if (poolSpec == rule.poolSpec) {
            return rule;
        }
    }
    Refuse(ResultCode::InvalidValue,
           "Unknown pool layout '" + poolSpec + "': use raid0, raid1, raid5, raid6 or raid10.");
}

// Every piece counts, empty ones too: "1,,2" names a disk '' that no disk has.
std::vector<std::string> SplitMembers(const std::string& joined) {
    std::vector<std::string> members;
    // An empty text means no members, not one member with an empty name; UsableBytes then refuses
    // the request for having too few disks.
    if (joined.empty()) {
        return members;
    }
    size_t start = 0;
    // For "1,2,3" the loop stores "1" and "2" and leaves start at the last piece, which is stored
    // after the loop. A trailing comma therefore yields an empty last member.
    for (size_t comma; (comma = joined.find(',', start)) != std::string::npos; start = comma + 1) {
        members.push_back(joined.substr(start, comma - start));
    }
    members.push_back(joined.substr(start));
    return members;
}

// The member disks, each free and named once.
std::vector<Disk*> MemberDisks(NasModel& nas, const std::vector<std::string>& members) {
    // These pointers lead into nas.disks, so they hold only while no disk is added to or removed
    // from that vector.
    std::vector<Disk*> disks;
    std::set<std::string> seen;
    for (const std::string& hdNo : members) {
        // This has to catch repeats by itself: isCreatable is cleared only after all the checks in
        // CreatePool, so a disk named twice would still look free the second time.
        if (!seen.insert(hdNo).second) {
            Refuse(ResultCode::InvalidValue, "Disk '" + hdNo + "' is named twice.");
        }
        Disk& disk = nas.FindDisk(hdNo);
        if (!disk.isCreatable) {
            Refuse(ResultCode::InUse, "Disk '" + hdNo + "' is in use or a spare.");
        }
        disks.push_back(&disk);
    }
    return disks;
}

uint64_t UsableBytes(const RaidRule& rule, const std::vector<Disk*>& disks) {
    // The size check also protects disks.front() below, since each rule asks for at least one
    // disk.
    if (disks.size() < rule.minDisks || (rule.evenOnly && disks.size() % 2 != 0)) {
        Refuse(ResultCode::InvalidValue,
               std::string(rule.poolSpec) + " needs at least " + std::to_string(rule.minDisks) +
                   (rule.evenOnly ? ", and an even number of," : "") + " disks.");
    }
    uint64_t smallest = disks.front()->capacityBytes;
    for (const Disk* disk : disks) {
        smallest = std::min(smallest, disk->capacityBytes);
    }
    // The smallest disk sets the share that each member contributes: raid5 over disks of 4, 4 and
    // 3 TB offers 3 * 2 = 6 TB.
    return smallest * rule.dataDisks(disks.size());
}

// Skips numbers whose identifier a pool in the model already has: with P1 and P2 present and the
// counter at 1, it returns "P3". The caller's counter is left at the number used, not after it, so
// the caller must step it on.
std::string NewPoolID(const NasModel& nas, int64_t& number) {
    for (;; ++number) {
        const std::string id = "P" + std::to_string(number);
        if (std::none_of(nas.pools.begin(), nas.pools.end(),
                         [&](const Pool& p) { return p.poolID == id; })) {
            return id;
        }
    }
}

// Parameters, layout, disks and limits are all checked before the first change to the model, so a
// refused request leaves disks, RAID groups and pools as they were. New checks belong above the
// point where the RAID number is taken.
xmlrpc_c::value CreatePool(Simulator& simulator, Params& p) {
    const std::string poolSpec = p.String();
    const std::string joined = p.String();
    p.EndWrite();
    NasModel& nas = simulator.nas;
    const RaidRule& rule = FindRule(poolSpec);
    const std::vector<Disk*> disks = MemberDisks(nas, SplitMembers(joined));
    const uint64_t capacity = UsableBytes(rule, disks);
    // A negative maxPoolNum switches this limit off, while 0 refuses every new pool. The sign is
    // tested first because the cast would turn a negative number into a huge one.
    if (nas.limits.maxPoolNum >= 0 &&
        nas.pools.size() >= static_cast<size_t>(nas.limits.maxPoolNum)) {
        Refuse(ResultCode::LimitReached,
               "This model holds at most " + std::to_string(nas.limits.maxPoolNum) + " pools.");
    }
    if (capacity > nas.limits.maxPoolSize) {
        Refuse(ResultCode::LimitReached, "The pool would hold " + std::to_string(capacity) +
                                             " bytes; this model allows at most " +
                                             std::to_string(nas.limits.maxPoolSize) + ".");
    }
    RaidGroup raid;
    raid.raidId = static_cast<int32_t>(nas.nextRaidId++);
    raid.raidLevel = rule.level;
    for (Disk* disk : disks) {
        raid.pdList.push_back(disk->hdNo);
        // From here on MemberDisks refuses the disk for another pool, until RemovePool frees it.
        disk->isCreatable = false;
    }
    Pool pool;
    // The order of these three lines matters: NewPoolID may move the counter forward, the name
    // must use the number it settled on, and the UUID call steps the counter past it. With P3
    // chosen, the name is "Pool-3" and the counter ends at 4.
    pool.poolID = NewPoolID(nas, nas.nextPoolNumber);
    pool.poolName = "Pool-" + std::to_string(nas.nextPoolNumber);
    pool.poolUuid = PoolUuid(nas.system.serialNumber, nas.nextPoolNumber++);
    // The first controller owns each new pool; front() needs the model to have at least one.
    pool.poolOwner = nas.system.controllers.front().name;
    pool.poolCapacity = capacity;
    pool.poolFreesize = capacity;
    pool.raidIds.push_back(raid.raidId);
    nas.raids.push_back(raid);
    nas.pools.push_back(pool);
    return Ok({{"poolId", xmlrpc_c::value_string(pool.poolID)}});
}

// The pool's RAID groups go with it and their disks are free again; so do
// its volumes. A pool that still holds LUNs stays.
xmlrpc_c::value RemovePool(Simulator& simulator, Params& p) {
    const std::string poolID = p.String();
    p.EndWrite();
    NasModel& nas = simulator.nas;
    const Pool pool = nas.FindPool(poolID);
    // Checked before anything is freed, so a refused removal changes nothing.
    if (nas.PoolHoldsLuns(poolID)) {
        Refuse(ResultCode::InUse, "Pool '" + poolID + "' still holds LUNs; delete them first.");
    }
    for (const int32_t raidId : pool.raidIds) {
        for (const std::string& hdNo : nas.FindRaid(raidId).pdList) {
            Disk& disk = nas.FindDisk(hdNo);
            // A global spare stays unavailable for new pools even after its group is gone.
            disk.isCreatable = !disk.hdGlobalSpare;
        }
        for (const std::string& hdNo : nas.FindRaid(raidId).spareHdList) {
            Disk& disk = nas.FindDisk(hdNo);
            disk.isCreatable = !disk.hdGlobalSpare;
        }
        // The group is erased only after both its disk lists are read, since FindRaid would throw
        // once it is gone. Those lookups also prove that find_if finds an element here; erasing
        // end() would be undefined.
        nas.raids.erase(std::find_if(nas.raids.begin(), nas.raids.end(),
                                     [&](const RaidGroup& r) { return r.raidId == raidId; }));
    }
    nas.volumes.erase(std::remove_if(nas.volumes.begin(), nas.volumes.end(),
                                     [&](const Volume& v) { return v.poolID == poolID; }),
                      nas.volumes.end());
    // FindPool succeeded above and nothing has removed the pool since, so find_if cannot return
    // end().
    nas.pools.erase(std::find_if(nas.pools.begin(), nas.pools.end(), [&](const Pool& candidate) {
        return candidate.poolID == poolID;
    }));
    return Ok();
}

xmlrpc_c::value GetPoolInfo(Simulator& simulator, Params& p) {
    const std::string poolID = p.String();
    p.EndRead();
    return Ok(PoolShortMembers(simulator.nas.FindPool(poolID)));
}

// The client asks with an array holding 0, ignores the member names and
// visits them in byte order: equally long names keep the volumes in order.
xmlrpc_c::value GetVolsInfo(Simulator& simulator, Params& p) {
    // Read for its type only: a parameter that is not an array throws, but its contents are not
    // looked at.
    p.Array();
    p.EndRead();
    Members volumes;
    const std::vector<Volume>& list = simulator.nas.volumes;
    for (size_t i = 0; i < list.size(); ++i) {
        char name[24];
        // Padding puts "000009" before "000010"; without it "10" would sort before "9".
        std::snprintf(name, sizeof name, "%06zu", i);
        volumes.emplace(name, Struct({{"volPath", xmlrpc_c::value_string(list[i].volPath)},
                                      {"poolID", xmlrpc_c::value_string(list[i].poolID)}}));
    }
    return Ok({{"volsInfo", Struct(volumes)}});
}

}  // namespace

void AddPoolMethods(MethodTable& table) {
    table.push_back({"zarnRemoteAPI.createPool", Access::LoggedIn, &CreatePool});
    table.push_back({"zarnRemoteAPI.removePool", Access::LoggedIn, &RemovePool});
    table.push_back({"zarnRemoteAPI.getPoolInfo", Access::LoggedIn, &GetPoolInfo});
    table.push_back({"zarnRemoteAPI.getVolsInfo", Access::LoggedIn, &GetVolsInfo});
}

}  // namespace zarn::simulator
