// The sections of `norvoctl show`: each reads through the client's own
// operations and the support library's helpers, and gives the same records
// as a table and as JSON.

#pragma once

#include <string>

#include <norvo/norvo_interface.h>

#include "records_json.h"

namespace zarn::norvoctl {

struct Section {
    Json value;        // under the WHAT's name in the JSON document
    std::string text;  // tables, each line indented
};

// --- System ---

Section ShowSystem(norvo::Norvo& client);
Section ShowLimits(norvo::Norvo& client);
Section ShowNetwork(norvo::Norvo& client);
Section ShowBindings(norvo::Norvo& client);

// --- Storage ---

Section ShowDevice(norvo::Norvo& client);
Section ShowPools(norvo::Norvo& client);
Section ShowRaid(norvo::Norvo& client);
Section ShowVolumes(norvo::Norvo& client);
Section ShowLuns(norvo::Norvo& client);
Section ShowDisks(norvo::Norvo& client);
Section ShowEnclosure(norvo::Norvo& client);

// --- iSCSI ---

Section ShowTargets(norvo::Norvo& client);
Section ShowInitiators(norvo::Norvo& client);

// --- Tables shared with the writes ---

template <class Record>
std::vector<const Record*> Pointers(const std::vector<Record>& records) {
    std::vector<const Record*> pointers;
    for (const Record& record : records) {
        pointers.push_back(&record);
    }
    return pointers;
}

// The table of `luns`, as show luns prints it.
std::string LunTable(const std::vector<const norvo::LunInfo*>& luns);
// The table of `targets`, as show targets prints it.
std::string TargetTable(const std::vector<const norvo::TargetInfo*>& targets);
// The table of `pools`, as show pools prints it.
std::string PoolTable(const std::vector<const norvo::PoolInfo*>& pools);

}  // namespace zarn::norvoctl
