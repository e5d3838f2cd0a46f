// Replies read here:
//   getIscsiAllInfo  { iscsiPortal: portal, lunListInfo: [lun], targetListInfo: [target] }
//   portal           { bServiceEnable, bISNSEnable, servicePort (only when the service is
//                      on), ISNSIP (only when iSNS is on), targetIQNPostfix, targetIQNPrefix }
//   target           { targetOwner: "SCA" | "SCB" | other, targetIndex, targetName,
//                      targetStatus, targetIqn, targetIqn_scb (owned targets only),
//                      mappedLunIDList: ["3", ...] (optional), targetAclList: [iqn] }
//   getTargetInfo    one target at the top level of the reply

#include "xmlrpc/iscsi_decoders.h"

#include <utility>

#include <norvo/exception.h>

#include "xmlrpc/lun_decoders.h"
#include "xmlrpc/text_numbers.h"

namespace zarn::norvo::xmlrpc {

namespace {

constexpr char kControllerAText[] = "SCA";
constexpr char kControllerBText[] = "SCB";

}  // namespace

ControllerId ControllerFromText(const std::string& text) {
    if (text == kControllerAText) {
        return ControllerId::ControllerA;
    }
    if (text == kControllerBText) {
        return ControllerId::ControllerB;
    }
    return ControllerId::NoController;
}

std::string ControllerToText(ControllerId owner) {
    switch (owner) {
        case ControllerId::ControllerA:
            return kControllerAText;
        case ControllerId::ControllerB:
            return kControllerBText;
        default:
            return std::string();
    }
}

IscsiPortalInfo CreateIscsiPortalInfo(const XmlRpcMap& portal) {
    IscsiPortalInfo info;
    info.bServiceEnable = portal.Get("bServiceEnable").ToBool();
    info.bISNSEnable    = portal.Get("bISNSEnable").ToBool();
    if (info.bServiceEnable) {
        info.servicePort = static_cast<uint32_t>(portal.Get("servicePort").ToInt());
    }
    if (info.bISNSEnable) {
        info.ISNSIP = portal.Get("ISNSIP").ToString();
    }
    info.targetIQNPostfix = portal.Get("targetIQNPostfix").ToString();
    info.targetIQNPrefix  = portal.Get("targetIQNPrefix").ToString();
    return info;
}

TargetInfo CreateTargetInfo(const XmlRpcMap& target, ControllerId owner) {
    TargetInfo info;
    info.targetIndex  = static_cast<uint32_t>(target.Get("targetIndex").ToInt());
    info.targetName   = target.Get("targetName").ToString();
    info.targetStatus = target.Get("targetStatus").ToInt();
    info.targetOwner  = owner;
    std::string iqn   = target.Get("targetIqn").ToString();
    // An unowned target has one IQN; an owned one has controller A's IQN and,
    // on a NAS with two controllers, controller B's.
    if (owner == ControllerId::NoController) {
        info.targetIqn.emplace(ControllerId::NoController, std::move(iqn));
    } else {
        info.targetIqn.emplace(ControllerId::ControllerA, std::move(iqn));
        std::string iqnB = target.Get("targetIqn_scb").ToString();
        if (!iqnB.empty()) {
            info.targetIqn.emplace(ControllerId::ControllerB, std::move(iqnB));
        }
    }
    if (target.Has("mappedLunIDList")) {
        target.Get("mappedLunIDList").ForEachElement([&](const XmlRpcValue& lun) {
            info.mappedLunIDList.push_back(ParseStoul(lun.ToString()));
        });
    }
    target.Get("targetAclList").ForEachElement([&](const XmlRpcValue& initiator) {
        info.targetAclList.push_back(initiator.ToString());
    });
    return info;
}

TargetInfo CreateTargetInfo(const XmlRpcMap& target) {
    if (!target.Has("targetOwner")) {
        throw Exception("Invalid usage: zarn::norvo::xmlrpc::CreateTargetInfo");
    }
    return CreateTargetInfo(target, ControllerFromText(target.Get("targetOwner").ToString()));
}

IscsiInfo CreateIscsiInfo(const XmlRpcMap& reply) {
    // Each listed target names its own owner.
    TargetInfo (*const decodeTarget)(const XmlRpcMap&) = &CreateTargetInfo;
    IscsiInfo info;
    info.iscsiPortal    = CreateIscsiPortalInfo(reply.Get("iscsiPortal").ToMap());
    info.lunListInfo    = ToRecords(reply.Get("lunListInfo"), &CreateLunInfo);
    info.targetListInfo = ToRecords(reply.Get("targetListInfo"), decodeTarget);
    return info;
}

}  // namespace zarn::norvo::xmlrpc
