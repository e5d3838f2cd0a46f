// show targets, initiators: the iSCSI configuration with the names and
// selections that the support library's iSCSI helpers compute from it.

#include <algorithm>
#include <array>
#include <set>

#include <dorvi/iscsi_utility.h>
#include <norvo/iscsi.h>

#include "format.h"
#include "show_sections.h"

namespace zarn::norvoctl {

// Also used for the reports of the target commands. The access list appears as a count to keep
// rows short, and the second IQN is joined on only when there is one, which avoids a trailing
// space.
std::string TargetTable(const std::vector<const norvo::TargetInfo*>& targets) {
    Table table({"TARGET", "NAME", "OWNER", "STATUS", "LUNS", "ACCESS LIST", "IQNS"});
    for (const norvo::TargetInfo* target : targets) {
        const std::array<std::string, 2> iqns = dorvi::util::GetTargetIqns(*target);
        table.Add({std::to_string(target->targetIndex), target->targetName,
                   ControllerName(target->targetOwner), std::to_string(target->targetStatus),
                   Join(target->mappedLunIDList), std::to_string(target->targetAclList.size()),
                   iqns[1].empty() ? iqns[0] : iqns[0] + " " + iqns[1]});
    }
    return table.Text();
}

Section ShowTargets(norvo::Norvo& client) {
    const norvo::IscsiInfo iscsi = client.GetIscsiAllInfo();
    const norvo::IscsiPortalInfo& portal = iscsi.iscsiPortal;
    // A target once per access-list entry other than the default initiator.
    const std::vector<norvo::TargetInfo*> exploitable = dorvi::util::GetExploitableTargets(iscsi);
    std::vector<std::string> exploitableNames;
    for (const norvo::TargetInfo* target : exploitable) {
        exploitableNames.push_back(target->targetName);
    }
    // The set drops the repeats: a target with two such entries is named twice in the list above
    // but has its id here once, so the two may differ in length.
    const std::set<uint32_t> exploitableIds = dorvi::util::TargetListToTargetIdSet(exploitable);

    Fields fields;
    // The text shows the port, and below it the iSNS address, only when the service is on; the
    // JSON carries both in either case.
    fields.Add("iSCSI service", portal.bServiceEnable
                                    ? "enabled, port " + std::to_string(portal.servicePort)
                                    : "disabled");
    fields.Add("iSNS", portal.bISNSEnable ? "enabled, " + portal.ISNSIP : "disabled");
    // "<name>" is printed literally, as a placeholder between the real prefix and postfix.
    fields.Add("target IQNs", portal.targetIQNPrefix + "<name>" + portal.targetIQNPostfix);
    fields.Add("exploitable targets",
               Join(exploitableNames) + " (target ids " + Join(exploitableIds) + ")");
    Json json = {
        {"iscsiPortal", ToJson(portal)},
        {"targetListInfo", ToJsonList(iscsi.targetListInfo)},
        {"exploitableTargets", exploitableNames},
        {"exploitableTargetIds", exploitableIds},
    };
    // The table holds pointers into iscsi, which lives until the text has been built.
    return {json, fields.Text() + "\n" + TargetTable(Pointers(iscsi.targetListInfo))};
}

Section ShowInitiators(norvo::Norvo& client) {
    const norvo::IscsiInfo iscsi = client.GetIscsiAllInfo();
    const std::string defaultIqn = dorvi::util::GetDefaultInitiatorIqn(iscsi);
    // A set, so each initiator gets one row and the rows are sorted by IQN.
    const std::set<std::string> initiators =
        dorvi::util::GetInitiatorIqnSet(client, iscsi, std::string());

    Json list = Json::array();
    Table table({"INITIATOR", "ALIAS", "TARGETS"});
    // Access lists run from target to initiator, and this turns them round: for each IQN every
    // target's list is searched. The match is exact, including case, and an initiator found in no
    // list keeps its row with no targets.
    for (const std::string& iqn : initiators) {
        std::vector<std::string> targets;
        for (const norvo::TargetInfo& target : iscsi.targetListInfo) {
            const auto& acl = target.targetAclList;
            if (std::find(acl.begin(), acl.end(), iqn) != acl.end()) {
                targets.push_back(target.targetName);
            }
        }
        const std::string alias = dorvi::util::GetInitiatorIqnAlias(iqn);
        table.Add({iqn, alias, Join(targets)});
        // The three pairs form one object, so the list grows by one entry per initiator.
        list.push_back({{"iqn", iqn}, {"alias", alias}, {"targets", targets}});
    }
    Fields fields;
    fields.Add("default initiator IQN", defaultIqn);
    // The outer braces build the Section from value and text; the inner ones are the JSON object.
    return {{{"defaultInitiatorIqn", defaultIqn}, {"initiators", list}},
            fields.Text() + "\n" + table.Text()};
}

}  // namespace zarn::norvoctl
