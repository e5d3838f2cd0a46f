// Reply builders: the struct of every reply and the wire form of each record
// of the model, with the keys and XML-RPC types that the client decodes.

#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <xmlrpc-c/base.hpp>

#include "nas_model.h"
#include "refusal.h"

namespace zarn::simulator {

using Members = std::map<std::string, xmlrpc_c::value>;

// --- Replies ---

// "resultCode" 0 and an empty "resultMessage" beside `members`.
xmlrpc_c::value Ok(Members members = {});
// A refusal: the code and the message that says why.
xmlrpc_c::value Failure(ResultCode code, const std::string& message);

// --- Wire values ---

// Sizes travel as decimal text.
xmlrpc_c::value Decimal(uint64_t number);
xmlrpc_c::value Struct(Members members);
// An array of the records, each turned into a struct by `members`.
template <class Record, class Build>
xmlrpc_c::value StructArray(const std::vector<Record>& records, Build members) {
    std::vector<xmlrpc_c::value> items;
    for (const Record& record : records) {
        items.push_back(Struct(members(record)));
    }
    return xmlrpc_c::value_array(items);
}

// --- Records ---

Members DiskMembers(const Disk& disk);
Members RaidMembers(const RaidGroup& raid);
// The form of getPoolInfo: the ratio instead of name, UUID and RAID groups.
Members PoolShortMembers(const Pool& pool);
// The form of the enclosure's pool list, RAID groups named by memberID.
Members PoolFullMembers(const NasModel& nas, const Pool& pool);
Members LunMembers(const Lun& lun);
// With both IQNs ("targetIqn" of SCA, "targetIqn_scb" of SCB, empty on a NAS
// with one controller) and the mapped LUNs as decimal texts.
Members TargetMembers(const NasModel& nas, const Target& target);
Members PortalMembers(const Portal& portal);

}  // namespace zarn::simulator
