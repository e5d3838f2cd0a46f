// Replies read here:
//   disk            { hdStatus, isCreatable, hdGlobalSpare, hdIfssd, pdType, hdNo,
//                     hdRevision, capacityBytes: "decimal", hdRpm }
//   getDiskHealth   { Id, Summary } at the top level of the reply
//   getDriveInfo    { modelFamily, model, serial } at the top level of the reply
//   getEnclosure    { enclosure: { poolList: [pool], raidList: [raid] } }

#include "xmlrpc/disk_decoders.h"

#include <unordered_map>

#include "xmlrpc/pool_decoders.h"

namespace zarn::norvo::xmlrpc {

namespace {

// The groups of raidList by raidId, with what applying each of them in turn
// to a pool's entry leaves behind: the lists of the last one, and whether any
// of them turned a level-1 entry into a one-disk mirror (-3 then sticks,
// because later matches only test for level 1).
struct RaidMatches {
    const RaidInfo* last = nullptr;
    bool anyOneDisk      = false;
};

std::unordered_map<uint32_t, RaidMatches> IndexByRaidId(const std::vector<RaidInfo>& raidList) {
    std::unordered_map<uint32_t, RaidMatches> index;
    for (const RaidInfo& raid : raidList) {
        RaidMatches& matches = index[raid.raidId];
        matches.last         = &raid;
        matches.anyOneDisk   = matches.anyOneDisk || raid.pdList.size() == 1;
    }
    return index;
}

}  // namespace

// A pool's element names its groups only by id and level; the disk lists
// live in the enclosure's raidList. One pass over the groups, one lookup per
// pool entry: linear in pools and groups.
void CompletePoolRaids(Enclosure& enclosure) {
    DiskEntryBudget budget;
    CompletePoolRaids(enclosure, budget);
}

void CompletePoolRaids(Enclosure& enclosure, DiskEntryBudget& budget) {
    const std::unordered_map<uint32_t, RaidMatches> index = IndexByRaidId(enclosure.raidList);
    for (PoolInfo& pool : enclosure.poolList) {
        for (RaidInfo& entry : pool.poolRaidInfo) {
            const auto found = index.find(entry.raidId);
            if (found == index.end()) {
                continue;
            }
            const RaidMatches& matches = found->second;
            // Many entries may name one group: each copy counts.
            budget.Take(matches.last->pdList.size() + matches.last->spareHdList.size(), "pdList");
            entry.pdList      = matches.last->pdList;
            entry.spareHdList = matches.last->spareHdList;
            if (entry.raidLevel == 1 && matches.anyOneDisk) {
                entry.raidLevel = -3;
            }
        }
    }
}

DiskInfo CreateDiskInfo(const XmlRpcMap& disk) {
    DiskInfo info;
    info.hdStatus      = static_cast<DiskStatus>(disk.Get("hdStatus").ToInt());
    info.isCreatable   = disk.Get("isCreatable").ToBool();
    info.hdGlobalSpare = disk.Get("hdGlobalSpare").ToBool();
    info.hdIfssd       = disk.Get("hdIfssd").ToBool();
    info.pdType        = disk.Get("pdType").ToString();
    info.hdNo          = disk.Get("hdNo").ToString();
    info.hdRevision    = disk.Get("hdRevision").ToString();
    info.capacityBytes = disk.Get("capacityBytes").ToUInt64();
    info.hdRpm         = static_cast<uint32_t>(disk.Get("hdRpm").ToInt());
    return info;
}

DiskHealth CreateDiskHealth(const XmlRpcMap& reply) {
    DiskHealth health;
    health.Id      = reply.Get("Id").ToString();
    health.Summary = reply.Get("Summary").ToInt();
    return health;
}

DriveInfo CreateDriveInfo(const XmlRpcMap& reply) {
    DriveInfo drive;
    drive.modelFamily = reply.Get("modelFamily").ToString();
    drive.model       = reply.Get("model").ToString();
    drive.serial      = reply.Get("serial").ToString();
    return drive;
}

Enclosure CreateEnclosure(const XmlRpcMap& reply) {
    Enclosure enclosure;
    const XmlRpcMap members = reply.Get("enclosure").ToMap();
    DiskEntryBudget budget;
    enclosure.poolList = CreatePoolList(members.Get("poolList"), budget);
    enclosure.raidList = CreateRaidList(members.Get("raidList"), budget);
    CompletePoolRaids(enclosure, budget);
    return enclosure;
}

}  // namespace zarn::norvo::xmlrpc
