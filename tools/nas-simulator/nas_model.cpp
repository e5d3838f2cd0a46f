/*
 * Searches the lists of the simulated NAS and derives values such as IQNs from them. The Find
 * methods return a reference into the model, through which handlers change records in place, and
 * throw a NotFound refusal on a miss, so callers need no check of their own. The other queries
 * answer with false, an empty result or 0 instead of throwing.
 */
#include "nas_model.h"

#include <algorithm>
#include <cctype>

#include "refusal.h"

namespace zarn::simulator {

namespace {

// Returns a pointer to the first match or nullptr. The return type follows the list, giving a
// pointer to const for a const list; decltype does not evaluate front(), so an empty list is fine.
template <class Records, class Match>
auto FindIn(Records& records, Match match) -> decltype(&records.front()) {
    const auto found = std::find_if(records.begin(), records.end(), match);
    return found == records.end() ? nullptr : &*found;
}

// Being noreturn, it lets each Find method dereference its pointer right after the null check. The
// text completes a sentence: "No disk has the number '7'."
[[noreturn]] void NotFound(const std::string& what) {
    throw Refusal(ResultCode::NotFound, "No " + what + ".");
}

bool IsDecimal(const std::string& text) {
    // Nine digits at most, so the value (up to 999999999) fits an int32_t and std::stoi cannot
    // overflow. Longer digit strings are looked up as names only.
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

std::string Lowercase(std::string text) {
    for (char& c : text) {
        // tolower is undefined for negative values, which a plain char may hold, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

Disk& NasModel::FindDisk(const std::string& hdNo) {
    Disk* disk = FindIn(disks, [&](const Disk& d) { return d.hdNo == hdNo; });
    if (disk == nullptr) {
        NotFound("disk has the number '" + hdNo + "'");
    }
    return *disk;
}

RaidGroup& NasModel::FindRaid(int32_t raidId) {
    RaidGroup* raid = FindIn(raids, [&](const RaidGroup& r) { return r.raidId == raidId; });
    if (raid == nullptr) {
        NotFound("RAID group has the id " + std::to_string(raidId));
    }
    return *raid;
}

Pool& NasModel::FindPool(const std::string& poolID) {
    Pool* pool = FindIn(pools, [&](const Pool& p) { return p.poolID == poolID; });
    if (pool == nullptr) {
        NotFound("pool has the id '" + poolID + "'");
    }
    return *pool;
}

Lun& NasModel::FindLun(int32_t lunIndex) {
    Lun* lun = FindIn(luns, [&](const Lun& l) { return l.lunIndex == lunIndex; });
    if (lun == nullptr) {
        NotFound("LUN has the index " + std::to_string(lunIndex));
    }
    return *lun;
}

Target& NasModel::FindTarget(int32_t targetIndex) {
    Target* target = FindIn(targets, [&](const Target& t) { return t.targetIndex == targetIndex; });
    if (target == nullptr) {
        NotFound("target has the index " + std::to_string(targetIndex));
    }
    return *target;
}

Target& NasModel::FindTarget(const std::string& indexOrName) {
    Target* target = nullptr;
    // The index goes first: "12" means the target with index 12, and a target named "12" is found
    // only when no target has that index.
    if (IsDecimal(indexOrName)) {
        const int32_t index = std::stoi(indexOrName);
        target = FindIn(targets, [&](const Target& t) { return t.targetIndex == index; });
    }
    if (target == nullptr) {
        target = FindIn(targets, [&](const Target& t) { return t.targetName == indexOrName; });
    }
    if (target == nullptr) {
        NotFound("target has the index or name '" + indexOrName + "'");
    }
    return *target;
}

const Volume& NasModel::FindVolumeHolding(const std::string& path) const {
    const Volume* best = nullptr;
    for (const Volume& volume : volumes) {
        const std::string& root = volume.volPath;
        // The character after the root must be a separator, so "/vol1" holds "/vol1/a" but not
        // "/vol10/a". A root that ends in '/' has its separator already. The length check comes
        // first and keeps path[root.size()] in range.
        const bool holds =
            path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                             (root.back() == '/' || path[root.size()] == '/'));
        // The longest root wins: with volumes "/a" and "/a/b", the path "/a/b/c" belongs to
        // "/a/b".
        if (holds && (best == nullptr || root.size() > best->volPath.size())) {
            best = &volume;
        }
    }
    if (best == nullptr) {
        NotFound("volume holds the path '" + path + "'");
    }
    return *best;
}

bool NasModel::HasLunNamed(const std::string& name) const {
    return std::any_of(luns.begin(), luns.end(), [&](const Lun& l) { return l.lunName == name; });
}

bool NasModel::HasTargetNamed(const std::string& name) const {
    return std::any_of(targets.begin(), targets.end(),
                       [&](const Target& t) { return t.targetName == name; });
}

// Thin LUNs count as well, though they take none of the pool's free space.
bool NasModel::PoolHoldsLuns(const std::string& poolID) const {
    return std::any_of(luns.begin(), luns.end(), [&](const Lun& l) { return l.poolID == poolID; });
}

// Mappings are recorded in the LUNs, so the target's side is gathered by scanning them, in list
// order. An unknown target gives an empty list.
std::vector<int32_t> NasModel::MappedLuns(int32_t targetIndex) const {
    std::vector<int32_t> mapped;
    for (const Lun& lun : luns) {
        const auto& list = lun.lunTargetList;
        if (std::find(list.begin(), list.end(), targetIndex) != list.end()) {
            mapped.push_back(lun.lunIndex);
        }
    }
    return mapped;
}

// One controller: prefix, name, postfix. Two controllers: each IQN also ends
// in the controller's name, so the pair differs.
std::string NasModel::TargetIqn(const Target& target, size_t controller) const {
    const std::vector<Controller>& controllers = system.controllers;
    // `controller` counts from 0. A position past the last controller gives an empty IQN rather
    // than an error.
    if (controller >= controllers.size()) {
        return std::string();
    }
    std::string iqn = portal.targetIQNPrefix + target.targetName + portal.targetIQNPostfix;
    if (controllers.size() > 1) {
        // With prefix "p:", name "t1", postfix ".x" and controller "SCB" the result is
        // "p:t1.x.scb".
        iqn += "." + Lowercase(controllers[controller].name);
    }
    return iqn;
}

// With controllers SCA and SCB, "SCB" gives 1. A name that matches none, the empty one included,
// gives 0 like the first controller.
int32_t NasModel::OwnerNumber(const std::string& poolOwner) const {
    const std::vector<Controller>& controllers = system.controllers;
    for (size_t i = 0; i < controllers.size(); ++i) {
        if (controllers[i].name == poolOwner) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

}  // namespace zarn::simulator
