#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <norvo/lun.h>
#include <norvo/move_only_class.h>

namespace zarn::norvo {

// A storage controller of the NAS; on the wire "SCA", "SCB" or any other
// text for NoController.
enum class ControllerId : int32_t {
    NoController = -1,
    ControllerA = 0,
    ControllerB = 1,
};

// The iSCSI service settings. servicePort is 0 unless the service is
// enabled; ISNSIP is empty unless iSNS is enabled.
struct NORVO_EXPORT IscsiPortalInfo : MoveOnlyClass {
    bool bServiceEnable = false;
    bool bISNSEnable = false;
    uint32_t servicePort = 0;
    std::string ISNSIP;
    std::string targetIQNPrefix;
    std::string targetIQNPostfix;
};

// One iSCSI target. targetIqn holds one entry under NoController for a target
// that no controller owns; otherwise the entry ControllerA and, when the NAS
// reports a second IQN, the entry ControllerB.
struct NORVO_EXPORT TargetInfo : MoveOnlyClass {
    uint32_t targetIndex = 0;
    std::string targetName;
    std::map<ControllerId, std::string> targetIqn;
    ControllerId targetOwner = ControllerId::NoController;
    int32_t targetStatus = 0;
    std::vector<uint32_t> mappedLunIDList;   // lunIndex of each mapped LUN
    std::vector<std::string> targetAclList;  // initiator IQNs allowed in
};

// The whole iSCSI configuration of the NAS.
struct NORVO_EXPORT IscsiInfo : MoveOnlyClass {
    IscsiPortalInfo iscsiPortal;
    std::vector<LunInfo> lunListInfo;
    std::vector<TargetInfo> targetListInfo;
};

}  // namespace zarn::norvo
