// Pools, RAID groups and volumes as the service sends them.
//
//   pool, full form:   { poolID, poolCapacity: "bytes", poolFreesize: "bytes", poolOwner,
//                        poolStatus: int, poolUuid, poolName,
//                        poolRaidInfo: [ { memberID: int, raidLevel: int, [raidId: int],
//                                          [spareHdList: "a,b", pdList: "c,d"] } ] }
//   pool, short form:  the same first five members and lunMetaReserveRatio: "0.25"
//   RAID group:        { raidId: int, raidLevel: int, [spareHdList: "a,b", pdList: "c,d"] }
//   getVolsInfo:       { volsInfo: { <any name>: { volPath, poolID }, ... } }

#include "xmlrpc/pool_decoders.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <norvo/exception.h>

#include "xmlrpc/text_numbers.h"

namespace zarn::norvo::xmlrpc {

namespace {

// Disk lists are one text each: cut at every comma, nothing trimmed, empty
// pieces kept ("" is one empty entry, "a,,b," four entries). The pieces are
// counted against the budget before any is made.
std::vector<std::string> SplitAtCommas(const std::string& text, const char* key,
                                       DiskEntryBudget& budget) {
    const size_t count = static_cast<size_t>(std::count(text.begin(), text.end(), ',')) + 1;
    budget.Take(count, key);
    std::vector<std::string> pieces;
    pieces.reserve(count);
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos;
         start = comma + 1, comma = text.find(',', start)) {
        pieces.emplace_back(text, start, comma - start);
    }
    pieces.emplace_back(text, start);
    return pieces;
}

double RatioFromText(const std::string& text) {
    return text.empty() ? 0.0 : ParseStod(text);
}

}  // namespace

void DiskEntryBudget::Take(size_t entries, const char* key) {
    if (entries > kMaxEntries - taken) {
        throw Exception("The reply lists more disks than any NAS holds: its disk lists (\"" +
                        std::string(key) + "\") pass " + std::to_string(kMaxEntries) + " entries");
    }
    taken += entries;
}

PoolInfo CreatePoolInfo(const XmlRpcMap& pool) {
    DiskEntryBudget budget;
    return CreatePoolInfo(pool, budget);
}

RaidInfo CreateRaidInfo(const XmlRpcMap& raid) {
    DiskEntryBudget budget;
    return CreateRaidInfo(raid, budget);
}

std::vector<PoolInfo> CreatePoolList(const XmlRpcValue& array, DiskEntryBudget& budget) {
    return ToRecords<PoolInfo>(array,
                               [&](const XmlRpcMap& pool) { return CreatePoolInfo(pool, budget); });
}

std::vector<RaidInfo> CreateRaidList(const XmlRpcValue& array, DiskEntryBudget& budget) {
    return ToRecords<RaidInfo>(array,
                               [&](const XmlRpcMap& raid) { return CreateRaidInfo(raid, budget); });
}

PoolInfo CreatePoolInfo(const XmlRpcMap& pool, DiskEntryBudget& budget) {
    PoolInfo info;
    info.poolID       = pool.Get("poolID").ToString();
    info.poolCapacity = pool.Get("poolCapacity").ToUInt64();
    info.poolFreesize = pool.Get("poolFreesize").ToUInt64();
    info.poolOwner    = pool.Get("poolOwner").ToString();
    info.poolStatus   = pool.Get("poolStatus").ToInt();
    if (info.poolStatus == 5) {
        info.poolStatus = -2;
    }

    // The short form carries the ratio instead of the name, UUID and groups,
    // and those stay empty even when the service sends them as well.
    if (pool.Has("lunMetaReserveRatio")) {
        info.lunMetaReserveRatio = RatioFromText(pool.Get("lunMetaReserveRatio").ToString());
        return info;
    }

    info.poolUuid     = pool.Get("poolUuid").ToString();
    info.poolName     = pool.Get("poolName").ToString();
    const auto groups = pool.Get("poolRaidInfo").ToList();
    for (const XmlRpcValue& group : groups) {
        XmlRpcMap raid = group.ToMap();
        // Inside a pool a group is named by "memberID"; a "raidId" of its own
        // wins. Both keys are required even then, and the copy keeps the name
        // "memberID" so that a conversion error points at the key sent.
        const XmlRpcValue& memberID = raid.Get("memberID");
        static_cast<void>(raid.Get("raidLevel"));
        raid.emplace("raidId", memberID);
        info.poolRaidInfo.push_back(CreateRaidInfo(raid, budget));
    }
    return info;
}

RaidInfo CreateRaidInfo(const XmlRpcMap& raid, DiskEntryBudget& budget) {
    RaidInfo info;
    info.raidId    = raid.Get("raidId").ToInt();  // unsigned: -1 wraps
    info.raidLevel = raid.Get("raidLevel").ToInt();
    if (!raid.Has("spareHdList")) {
        return info;
    }
    info.spareHdList = SplitAtCommas(raid.Get("spareHdList").ToString(), "spareHdList", budget);
    info.pdList      = SplitAtCommas(raid.Get("pdList").ToString(), "pdList", budget);
    // A mirror of one disk is reported as a level of its own.
    if (info.raidLevel == 1 && info.pdList.size() == 1) {
        info.raidLevel = -3;
    }
    return info;
}

std::vector<VolumeInfo> CreateVolumeInfoList(const XmlRpcMap& reply) {
    // The member names mean nothing to us; the map visits them in byte-wise
    // order, so "10" comes before "2".
    std::vector<VolumeInfo> volumes;
    for (const auto& member : reply.Get("volsInfo").ToMap()) {
        const XmlRpcMap volume = member.second.ToMap();
        VolumeInfo info;
        info.volPath = volume.Get("volPath").ToString();
        info.poolID  = volume.Get("poolID").ToString();
        volumes.push_back(std::move(info));
    }
    return volumes;
}

}  // namespace zarn::norvo::xmlrpc
