/*
 * Turns model records into XML-RPC values for the handlers. The functions for single records
 * return a map of named members, which a caller can still extend before it is wrapped into a
 * struct, either as a plain list entry or as a successful reply with the result members added.
 * Byte sizes and capacities travel as decimal text. The full pool form and the target form also
 * take the whole model, because part of what they report is looked up there.
 */
#include "replies.h"

#include <sstream>
#include <utility>

namespace zarn::simulator {

namespace {

using xmlrpc_c::value_array;
using xmlrpc_c::value_boolean;
using xmlrpc_c::value_double;
using xmlrpc_c::value_int;
using xmlrpc_c::value_string;

// Disk lists travel as one text: the identifiers joined by commas.
value_string Joined(const std::vector<std::string>& items) {
    // "1", "2" and "3" become "1,2,3"; an empty list becomes an empty text.
    std::string text;
    for (size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : ",") + items[i];
    }
    return value_string(text);
}

// Unlike Joined, this keeps each item a separate array element, and an empty list gives an empty
// array.
value_array Strings(const std::vector<std::string>& items) {
    std::vector<xmlrpc_c::value> values;
    for (const std::string& item : items) {
        values.push_back(value_string(item));
    }
    return value_array(values);
}

std::string RatioText(double ratio) {
    std::ostringstream text;
    text << ratio;
    return text.str();
}

}  // namespace

xmlrpc_c::value Ok(Members members) {
    // emplace leaves an existing key alone, so a result member that came in with the caller's map
    // would survive without these erases. The map is taken by value, so the caller's own copy is
    // not changed.
    members.erase("resultCode");
    members.erase("resultMessage");
    members.emplace("resultCode", value_int(0));
    members.emplace("resultMessage", value_string(""));
    return Struct(std::move(members));
}

// The reply carries the two result members and no data, so a client has to check resultCode before
// it reads anything else.
xmlrpc_c::value Failure(ResultCode code, const std::string& message) {
    return Struct({{"resultCode", value_int(static_cast<int32_t>(code))},
                   {"resultMessage", value_string(message)}});
}

// The standard XML-RPC integer is 32 bits and signed, so it ends at 2147483647; a disk of
// 4000000000000 bytes fits only as text.
xmlrpc_c::value Decimal(uint64_t number) {
    return value_string(std::to_string(number));
}

xmlrpc_c::value Struct(Members members) {
    return xmlrpc_c::value_struct(members);
}

// The record's modelFamily, model, serial and healthSummary are not part of this form.
Members DiskMembers(const Disk& disk) {
    return {
        {"hdStatus", value_int(disk.hdStatus)},
        {"isCreatable", value_boolean(disk.isCreatable)},
        {"hdGlobalSpare", value_boolean(disk.hdGlobalSpare)},
        {"hdIfssd", value_boolean(disk.hdIfssd)},
        {"pdType", value_string(disk.pdType)},
        {"hdNo", value_string(disk.hdNo)},
        {"hdRevision", value_string(disk.hdRevision)},
        {"capacityBytes", Decimal(disk.capacityBytes)},
        {"hdRpm", value_int(disk.hdRpm)},
    };
}

Members RaidMembers(const RaidGroup& raid) {
    return {
        {"raidId", value_int(raid.raidId)},
        {"raidLevel", value_int(raid.raidLevel)},
        {"spareHdList", Joined(raid.spareHdList)},
        {"pdList", Joined(raid.pdList)},
    };
}

// The only pool form with lunMetaReserveRatio, sent as text; the name, the UUID and the RAID
// groups appear only in PoolFullMembers.
Members PoolShortMembers(const Pool& pool) {
    return {
        {"poolID", value_string(pool.poolID)},
        {"poolCapacity", Decimal(pool.poolCapacity)},
        {"poolFreesize", Decimal(pool.poolFreesize)},
        {"poolOwner", value_string(pool.poolOwner)},
        {"poolStatus", value_int(pool.poolStatus)},
        {"lunMetaReserveRatio", value_string(RatioText(pool.lunMetaReserveRatio))},
    };
}

Members PoolFullMembers(const NasModel& nas, const Pool& pool) {
    std::vector<xmlrpc_c::value> groups;
    for (const int32_t raidId : pool.raidIds) {
        for (const RaidGroup& raid : nas.raids) {
            // Groups come out in the order of pool.raidIds. A number without a matching group is
            // left out of the list, where FindRaid would throw.
            if (raid.raidId == raidId) {
                groups.push_back(Struct({{"memberID", value_int(raid.raidId)},
                                         {"raidLevel", value_int(raid.raidLevel)}}));
            }
        }
    }
    return {
        {"poolID", value_string(pool.poolID)},        {"poolCapacity", Decimal(pool.poolCapacity)},
        {"poolFreesize", Decimal(pool.poolFreesize)}, {"poolOwner", value_string(pool.poolOwner)},
        {"poolStatus", value_int(pool.poolStatus)},   {"poolUuid", value_string(pool.poolUuid)},
        {"poolName", value_string(pool.poolName)},    {"poolRaidInfo", value_array(groups)},
    };
}

// Target indexes go out as integers in mapping order, while TargetMembers sends its LUN indexes as
// text.
Members LunMembers(const Lun& lun) {
    std::vector<xmlrpc_c::value> targets;
    for (const int32_t targetIndex : lun.lunTargetList) {
        targets.push_back(value_int(targetIndex));
    }
    return {
        {"lunStatus", value_int(lun.lunStatus)},
        {"lunIndex", value_int(lun.lunIndex)},
        {"lunName", value_string(lun.lunName)},
        {"lunNaa", value_string(lun.lunNaa)},
        {"lunCapacity", Decimal(lun.lunCapacity)},
        {"lunPath", value_string(lun.lunPath)},
        {"lunType", value_int(lun.lunType)},
        {"isThinProvision", value_boolean(lun.isThinProvision)},
        {"poolID", value_string(lun.poolID)},
        {"progress", value_double(lun.progress)},
        {"encryptionEnabled", value_boolean(lun.encryptionEnabled)},
        {"isLocked", value_boolean(lun.isLocked)},
        {"blockSize", Decimal(lun.blockSize)},
        {"Owner", value_int(lun.Owner)},
        {"lunTargetList", value_array(targets)},
    };
}

Members TargetMembers(const NasModel& nas, const Target& target) {
    // A target does not store its LUNs; the list is worked out from the model on each call. LUNs 0
    // and 3 become the strings "0" and "3".
    std::vector<std::string> mapped;
    for (const int32_t lunIndex : nas.MappedLuns(target.targetIndex)) {
        mapped.push_back(std::to_string(lunIndex));
    }
    return {
        {"targetIndex", value_int(target.targetIndex)},
        {"targetName", value_string(target.targetName)},
        {"targetStatus", value_int(target.targetStatus)},
        {"targetOwner", value_string(target.targetOwner)},
        {"targetIqn", value_string(nas.TargetIqn(target, 0))},
        {"targetIqn_scb", value_string(nas.TargetIqn(target, 1))},
        {"mappedLunIDList", Strings(mapped)},
        {"targetAclList", Strings(target.targetAclList)},
    };
}

// Each field of Portal is copied under its own name, so a field added to the record reaches
// clients only once it is added here too.
Members PortalMembers(const Portal& portal) {
    return {
        {"bServiceEnable", value_boolean(portal.bServiceEnable)},
        {"bISNSEnable", value_boolean(portal.bISNSEnable)},
        {"servicePort", value_int(portal.servicePort)},
        {"ISNSIP", value_string(portal.ISNSIP)},
        {"targetIQNPrefix", value_string(portal.targetIQNPrefix)},
        {"targetIQNPostfix", value_string(portal.targetIQNPostfix)},
    };
}

}  // namespace zarn::simulator
