#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <dorvi/export.h>
#include <norvo/iscsi.h>

// The CMPI object path of the binding a provider builds with; only the
// object-path form of GetInitiatorIqnAlias uses it.
class CmpiObjectPath;

namespace zarn::norvo {
class Norvo;
}

namespace zarn::dorvi::util {

// Names and selections computed from iSCSI records that the caller already
// holds; nothing here talks to the NAS. The functions keep no state and may
// run on several threads at once while nobody changes the records.
//
// Results that name targets point into the IscsiInfo passed in: they are
// non-const pointers although that record is taken as const (the caller owns
// the record and may change the targets through them). They stay valid while
// the record lives and its target list is not changed.

// --- Target and initiator names ---

// The target's IQNs: with at most one entry in targetIqn, the entry under
// targetOwner and an empty text; otherwise the entries of ControllerA and
// ControllerB, in that order. Throws std::out_of_range "invalid map<K, T> key"
// when the map lacks a key it needs.
DORVI_EXPORT std::array<std::string, 2> GetTargetIqns(const norvo::TargetInfo& target);

// The NAS's default initiator IQN: targetIQNPrefix up to and including its
// first colon, then "all:iscsi.default.ffffff". Throws Exception "Invalid
// target iqn prefix: " + prefix when the prefix has no colon.
DORVI_EXPORT std::string GetDefaultInitiatorIqn(const norvo::IscsiInfo& info);

// The text after the last colon of iqn; the whole text when it has none.
DORVI_EXPORT std::string GetInitiatorIqnAlias(const std::string& iqn);

// The alias of the target's IQN under its targetOwner. Throws
// std::out_of_range "invalid map<K, T> key" when targetIqn lacks that key.
DORVI_EXPORT std::string GetInitiatorIqnAlias(const norvo::TargetInfo& target);

// The text after the FIRST colon of the path's string key keyName (the whole
// value without a colon; a null string reads as empty). A missing key or one
// that is not a string throws the binding's CmpiStatus, unchanged.
DORVI_EXPORT std::string GetInitiatorIqnAlias(const CmpiObjectPath& path,
                                              const std::string& keyName);

// --- Target selections ---

// A pointer to a target for each entry of its targetAclList other than the
// default initiator IQN, in list order: a target appears once per such entry.
// Throws what GetDefaultInitiatorIqn throws.
DORVI_EXPORT std::vector<norvo::TargetInfo*> GetExploitableTargets(const norvo::IscsiInfo& info);

// The targets by targetIndex; of targets sharing a number, the first one.
DORVI_EXPORT std::map<uint32_t, norvo::TargetInfo*> GetTargetMap(const norvo::IscsiInfo& info);

// The targetIndex values of the targets. Precondition: no pointer is null or
// dangling.
DORVI_EXPORT std::set<uint32_t> TargetListToTargetIdSet(
    const std::vector<norvo::TargetInfo*>& targets);

// Every access-list entry of every target except the default initiator IQN,
// once each; with a non-empty alias only entries whose GetInitiatorIqnAlias
// equals it. The client is not used. Throws what GetDefaultInitiatorIqn throws.
DORVI_EXPORT std::set<std::string> GetInitiatorIqnSet(norvo::Norvo& client,
                                                      const norvo::IscsiInfo& info,
                                                      const std::string& alias);

}  // namespace zarn::dorvi::util
