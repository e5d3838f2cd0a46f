/*
 * Derives iSCSI names and target lookups from an IscsiInfo that the caller already holds.
 * GetDefaultInitiatorIqn builds the one initiator name that GetExploitableTargets and
 * GetInitiatorIqnSet pass over, so both fail with its Exception when the target prefix has no
 * colon. The TargetInfo pointers handed out refer to the caller's own targets and must not outlive
 * them.
 */
#include <dorvi/iscsi_utility.h>

#include <stdexcept>

#include <dorvi/exception.h>
#include <norvo/norvo_interface.h>

#include "CmpiData.h"
#include "CmpiObjectPath.h"
#include "CmpiString.h"

namespace zarn::dorvi::util {

namespace {

using norvo::ControllerId;
using norvo::IscsiInfo;
using norvo::TargetInfo;

// A keyed lookup that never inserts. The message is part of our interface;
// std::map::at words it differently.
const std::string& At(const std::map<ControllerId, std::string>& iqns, ControllerId key) {
    // Uses find because operator[] would add an empty name for a missing controller and does not
    // work on a const map.
    auto found = iqns.find(key);
    if (found == iqns.end()) {
        throw std::out_of_range("invalid map<K, T> key");
    }
    return found->second;
}

// The results name the caller's own targets, which it may change through them.
TargetInfo* Mutable(const TargetInfo& target) {
    // Writing through the result is only defined when the target itself was not declared const.
    return const_cast<TargetInfo*>(&target);
}

}  // namespace

// With at most one name, the owner's comes first and the second stays empty. With more, the order
// is controller A, then B, whoever owns the target. A missing controller, or an empty map, ends in
// the out_of_range of At.
std::array<std::string, 2> GetTargetIqns(const TargetInfo& target) {
    if (target.targetIqn.size() <= 1) {
        return {At(target.targetIqn, target.targetOwner), std::string()};
    }
    return {At(target.targetIqn, ControllerId::ControllerA),
            At(target.targetIqn, ControllerId::ControllerB)};
}

// Keeps the prefix up to and including its first colon: "iqn.a:b:c" gives
// "iqn.a:all:iscsi.default.ffffff".
std::string GetDefaultInitiatorIqn(const IscsiInfo& info) {
    const std::string& prefix = info.iscsiPortal.targetIQNPrefix;
    const auto colon = prefix.find(':');
    if (colon == std::string::npos) {
        throw Exception("Invalid target iqn prefix: " + prefix);
    }
    return prefix.substr(0, colon + 1) + "all:iscsi.default.ffffff";
}

// Takes what follows the last colon: "iqn.a:b:c" gives "c". A name without a colon is its own
// alias, and one that ends in a colon has an empty alias.
std::string GetInitiatorIqnAlias(const std::string& iqn) {
    const auto colon = iqn.rfind(':');
    return colon == std::string::npos ? iqn : iqn.substr(colon + 1);
}

std::string GetInitiatorIqnAlias(const TargetInfo& target) {
    return GetInitiatorIqnAlias(At(target.targetIqn, target.targetOwner));
}

std::string GetInitiatorIqnAlias(const CmpiObjectPath& path, const std::string& keyName) {
    // Read straight through the binding: its CmpiStatus reaches the caller
    // as it is, unlike cmpi::GetString, which turns it into our Exception.
    const CmpiString key = path.getKey(keyName.c_str());
    // A null pointer must not reach the std::string constructor, so it reads as an empty value.
    const char* chars = key.charPtr();
    const std::string value = chars != nullptr ? chars : "";
    // The first colon here, where the other forms take the last one.
    const auto colon = value.find(':');
    // "iqn.a:b:c" gives "b:c" here, while the string overload gives "c", so the two results cannot
    // be swapped for each other.
    return colon == std::string::npos ? value : value.substr(colon + 1);
}

// A target with an empty access list, or one that holds nothing but the default initiator, is left
// out.
std::vector<TargetInfo*> GetExploitableTargets(const IscsiInfo& info) {
    const std::string defaultIqn = GetDefaultInitiatorIqn(info);
    std::vector<TargetInfo*> targets;
    for (const TargetInfo& target : info.targetListInfo) {
        for (const std::string& initiator : target.targetAclList) {
            if (initiator != defaultIqn) {
                targets.push_back(Mutable(target));
            }
        }
    }
    return targets;
}

std::map<uint32_t, TargetInfo*> GetTargetMap(const IscsiInfo& info) {
    std::map<uint32_t, TargetInfo*> targets;
    for (const TargetInfo& target : info.targetListInfo) {
        targets.emplace(target.targetIndex, Mutable(target));  // the first one stays
    }
    return targets;
}

// The pointers are dereferenced unchecked, so none may be null. An index that occurs more than
// once in the list comes out once.
std::set<uint32_t> TargetListToTargetIdSet(const std::vector<TargetInfo*>& targets) {
    std::set<uint32_t> ids;
    for (const TargetInfo* target : targets) {
        ids.insert(target->targetIndex);
    }
    return ids;
}

std::set<std::string> GetInitiatorIqnSet(norvo::Norvo& /*client*/, const IscsiInfo& info,
                                         const std::string& alias) {
    const std::string defaultIqn = GetDefaultInitiatorIqn(info);
    std::set<std::string> initiators;
    for (const TargetInfo& target : info.targetListInfo) {
        for (const std::string& initiator : target.targetAclList) {
            if (initiator == defaultIqn) {
                continue;
            }
            // An empty alias lets every initiator but the default one through. Otherwise the part
            // after the last colon must match exactly: alias "c" accepts "iqn.a:b:c" but not
            // "iqn.a:c:d".
            if (!alias.empty() && GetInitiatorIqnAlias(initiator) != alias) {
                continue;
            }
            // An initiator that several targets admit is stored once, because the result is a set.
            initiators.insert(initiator);
        }
    }
    return initiators;
}

}  // namespace zarn::dorvi::util
