// createTarget:  name, owner ("SCA", "SCB", or "" on a one-controller NAS), flag (0/1)
//                -> { targetIndex }
// getTargetInfo: targetIndex -> the target beside the result members
// addTargetInitByIqnWithAlias: target, initiator IQN, alias, 0, "", "", 0, "", ""
// deleteIscsiAcl: target, initiator IQN
// getIscsiAllInfo: -> { iscsiPortal, lunListInfo: [lun], targetListInfo: [target] }
//
// A target is named by its index in decimal text or by its name.

#include <algorithm>
#include <limits>

#include <xmlrpc-c/base.hpp>

#include "handlers.h"
#include "naming.h"
#include "refusal.h"
#include "replies.h"

namespace zarn::simulator {

namespace {

// The access-list entry that admits every initiator, which a new target
// starts with: the IQN prefix up to its first colon and a fixed name.
std::string DefaultInitiatorIqn(const Portal& portal) {
    // With the prefix "a.b:c." the result is "a.b:all:iscsi.default.ffffff": the colon itself is
    // kept, what follows it is replaced.
    const size_t colon = portal.targetIQNPrefix.find(':');
    // A prefix without a colon yields no entry, and CreateTarget then starts the target with an
    // empty access list.
    if (colon == std::string::npos) {
        return std::string();
    }
    return portal.targetIQNPrefix.substr(0, colon + 1) + "all:iscsi.default.ffffff";
}

// An empty owner passes only when there is no choice to make, that is, with at most one
// controller. A named owner must match a controller exactly, letter case included, and this holds
// on a one-controller NAS too.
void CheckOwner(const NasModel& nas, const std::string& owner) {
    const std::vector<Controller>& controllers = nas.system.controllers;
    if (owner.empty()) {
        if (controllers.size() > 1) {
            Refuse(ResultCode::InvalidValue, "A target of this NAS is owned by SCA or SCB.");
        }
        return;
    }
    if (std::none_of(controllers.begin(), controllers.end(),
                     [&](const Controller& c) { return c.name == owner; })) {
        Refuse(ResultCode::InvalidValue, "This NAS has no controller '" + owner + "'.");
    }
}

// Every check runs before the index is taken and the target is stored, so a refused request leaves
// the model as it was and uses up no index.
xmlrpc_c::value CreateTarget(Simulator& simulator, Params& p) {
    Target target;
    target.targetName = p.String();
    target.targetOwner = p.String();
    const int32_t flag = p.Int();
    p.EndWrite();
    NasModel& nas = simulator.nas;
    const std::string nameProblem = TargetNameProblem(target.targetName);
    if (!nameProblem.empty()) {
        Refuse(ResultCode::InvalidValue, "Refused: " + nameProblem + ".");
    }
    if (nas.HasTargetNamed(target.targetName)) {
        Refuse(ResultCode::Duplicate, "A target named '" + target.targetName + "' exists already.");
    }
    CheckOwner(nas, target.targetOwner);
    if (flag != 0 && flag != 1) {
        Refuse(ResultCode::InvalidValue, "The target flag is 0 or 1.");
    }
    // Checked before the cast below: 2147483647 is the last index that can be handed out, and the
    // request after it is refused.
    if (nas.nextTargetIndex > std::numeric_limits<int32_t>::max()) {
        Refuse(ResultCode::LimitReached, "No target index is left.");
    }
    // The target gets the counter's old value, and the counter moves on, so two creations do not
    // share an index.
    target.targetIndex = static_cast<int32_t>(nas.nextTargetIndex++);
    const std::string everyone = DefaultInitiatorIqn(nas.portal);
    if (!everyone.empty()) {
        target.targetAclList.push_back(everyone);
    }
    // The list keeps a copy, so the index and access list must be filled in before this point.
    nas.targets.push_back(target);
    return Ok({{"targetIndex", xmlrpc_c::value_int(target.targetIndex)}});
}

// Takes the index as an integer, so unlike the access-list methods it does not accept a target's
// name.
xmlrpc_c::value GetTargetInfo(Simulator& simulator, Params& p) {
    const int32_t targetIndex = p.Int();
    p.EndRead();
    NasModel& nas = simulator.nas;
    return Ok(TargetMembers(nas, nas.FindTarget(targetIndex)));
}

// The alias is the part of the IQN after its last colon; nothing keeps it apart.
xmlrpc_c::value AddTargetInitByIqnWithAlias(Simulator& simulator, Params& p) {
    // Kept as text because it may be an index or a name; FindTarget tries the index first.
    const std::string targetText = p.String();
    const std::string iqn = p.String();
    // These values do not affect the result, but they are still read, in the order and with the
    // types of the parameter list above, so that EndWrite comes after the last one.
    p.String();
    p.Int();
    p.String();
    p.String();
    p.Int();
    p.String();
    p.String();
    p.EndWrite();
    Target& target = simulator.nas.FindTarget(targetText);
    // One blank, tab, line break or comma anywhere is enough to refuse the text, so "a,b" cannot
    // pass as a single initiator.
    if (iqn.empty() || iqn.find_first_of(" \t\r\n,") != std::string::npos) {
        Refuse(ResultCode::InvalidValue, "'" + iqn + "' is no initiator IQN.");
    }
    std::vector<std::string>& acl = target.targetAclList;
    // The comparison is exact, so the same IQN in other letter case counts as a different entry.
    if (std::find(acl.begin(), acl.end(), iqn) != acl.end()) {
        Refuse(ResultCode::Duplicate, "Initiator '" + iqn +
                                          "' is already in the access list of "
                                          "target '" +
                                          target.targetName + "'.");
    }
    acl.push_back(iqn);
    return Ok();
}

// The IQN's form is not checked, because text that is not in the list ends in NotFound anyway. The
// default entry of a new target can be removed like any other, which may leave the list empty.
xmlrpc_c::value DeleteIscsiAcl(Simulator& simulator, Params& p) {
    const std::string targetText = p.String();
    const std::string iqn = p.String();
    p.EndWrite();
    Target& target = simulator.nas.FindTarget(targetText);
    std::vector<std::string>& acl = target.targetAclList;
    const auto found = std::find(acl.begin(), acl.end(), iqn);
    if (found == acl.end()) {
        Refuse(ResultCode::NotFound, "Initiator '" + iqn +
                                         "' is not in the access list of "
                                         "target '" +
                                         target.targetName + "'.");
    }
    acl.erase(found);
    return Ok();
}

// Builds the portal, LUN and target parts from the same model in one reply. The lambda is there
// because TargetMembers needs the whole model beside the target, while LunMembers works from the
// LUN alone.
xmlrpc_c::value GetIscsiAllInfo(Simulator& simulator, Params& p) {
    p.EndRead();
    const NasModel& nas = simulator.nas;
    return Ok({
        {"iscsiPortal", Struct(PortalMembers(nas.portal))},
        {"lunListInfo", StructArray(nas.luns, &LunMembers)},
        {"targetListInfo",
         StructArray(nas.targets, [&](const Target& t) { return TargetMembers(nas, t); })},
    });
}

}  // namespace

void AddIscsiMethods(MethodTable& table) {
    table.push_back({"zarnRemoteAPI.createTarget", Access::LoggedIn, &CreateTarget});
    table.push_back({"zarnRemoteAPI.getTargetInfo", Access::LoggedIn, &GetTargetInfo});
    table.push_back({"zarnRemoteAPI.addTargetInitByIqnWithAlias", Access::LoggedIn,
                     &AddTargetInitByIqnWithAlias});
    table.push_back({"zarnRemoteAPI.deleteIscsiAcl", Access::LoggedIn, &DeleteIscsiAcl});
    table.push_back({"zarnRemoteAPI.getIscsiAllInfo", Access::LoggedIn, &GetIscsiAllInfo});
}

}  // namespace zarn::simulator
