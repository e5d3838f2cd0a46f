// The reads of a provider: system identity, pools, LUNs and disks with their
// CIM OperationalStatus, and the iSCSI names and selections.

#include <array>
#include <set>

#include <dorvi/iscsi_utility.h>
#include <dorvi/status_utility.h>

#include "failure.h"
#include "format.h"
#include "walk.h"

namespace zarn::examples {

namespace {

using dorvi::util::GetOperationalStatus;

// Compares the serial number the client reports with the inventory's before anything is printed,
// so a client that reaches a different NAS fails the walk here.
void ShowSystem(const dorvi::Nas& nas, norvo::Norvo& client, std::ostream& out) {
    const norvo::SystemInfo system =
        Step("reading the system identity", [&] { return client.GetSystemInfo(); });
    Expect(system.serialNumber == nas.SerialNumber, "the NAS reports the serial number " +
                                                        system.serialNumber + ", the inventory " +
                                                        nas.SerialNumber);
    std::vector<std::string> controllers;
    for (const norvo::ControllerId controller : system.controllers) {
        controllers.push_back(ControllerName(controller));
    }
    out << "  NAS reports   serial " << system.serialNumber << ", model " << system.modelName
        << ", controllers " << Join(controllers) << "\n";
}

// The table and the pool count come from one reply, so the closing report agrees with the rows
// shown.
void ShowPools(norvo::Norvo& client, NasReport& report, std::ostream& out) {
    const norvo::Enclosure enclosure =
        Step("reading the pools", [&] { return client.GetEnclosure(); });
    Table table;
    table.Row({"pool", "name", "owner", "capacity", "free", "OperationalStatus"});
    for (const norvo::PoolInfo& pool : enclosure.poolList) {
        // Cells must follow the order of the heading row above; Table matches them by position
        // only and checks nothing.
        table.Row({pool.poolID, pool.poolName, pool.poolOwner, Size(pool.poolCapacity),
                   Size(pool.poolFreesize), OperationalStatusText(GetOperationalStatus(pool))});
    }
    out << "\n  Pools\n";
    table.Print(out, "    ");
    report.pools = enclosure.poolList.size();
}

// Shows the raw lunStatus beside the OperationalStatus, which is computed from the whole LUN
// record, so the two can be compared in one row. A LUN without targets shows "-" in that column.
void ShowLuns(norvo::Norvo& client, NasReport& report, std::ostream& out) {
    const std::vector<norvo::LunInfo> luns =
        Step("reading the LUNs", [&] { return client.GetLunList(); });
    Table table;
    table.Row({"LUN", "name", "pool", "size", "provisioning", "targets", "lunStatus",
               "OperationalStatus"});
    for (const norvo::LunInfo& lun : luns) {
        table.Row({std::to_string(lun.lunIndex), lun.lunName, lun.poolID, Size(lun.lunCapacity),
                   lun.isThinProvision ? "thin" : "thick", Join(lun.lunTargetList),
                   std::to_string(lun.lunStatus),
                   OperationalStatusText(GetOperationalStatus(lun))});
    }
    out << "\n  LUNs\n";
    table.Print(out, "    ");
    report.luns = luns.size();
}

void ShowDisks(norvo::Norvo& client, NasReport& report, std::ostream& out) {
    const norvo::DeviceInfo device =
        Step("reading the disks", [&] { return client.GetDeviceInfo(); });
    Table table;
    table.Row({"disk", "type", "size", "hdStatus", "OperationalStatus"});
    for (const norvo::DiskInfo& disk : device.diskList) {
        // Disks are judged by hdStatus alone, unlike pools and LUNs, which pass their whole
        // record. The value is kept because both the row and the count below need it.
        const int32_t status = GetOperationalStatus(disk.hdStatus);
        table.Row({disk.hdNo, disk.pdType, Size(disk.capacityBytes),
                   std::to_string(static_cast<int32_t>(disk.hdStatus)),
                   OperationalStatusText(status)});
        // 2 is the value shown as "2 OK"; every other one, "0 Unknown" included, counts as not OK.
        // This adds to the field while the other counts are assigned, so the report must come in
        // with 0 here.
        report.disksNotOk += status == 2 ? 0 : 1;
    }
    out << "\n  Disks\n";
    table.Print(out, "    ");
    report.disks = device.diskList.size();
}

// Works from one IscsiInfo, so the target lines, the default initiator and the exploitable targets
// describe the same reading. It lives to the end of the function, past the last use of the target
// pointers obtained with it.
void ShowIscsi(norvo::Norvo& client, NasReport& report, std::ostream& out) {
    const norvo::IscsiInfo iscsi =
        Step("reading the iSCSI configuration", [&] { return client.GetIscsiAllInfo(); });
    out << "\n  iSCSI targets\n";
    for (const norvo::TargetInfo& target : iscsi.targetListInfo) {
        const std::array<std::string, 2> iqns =
            Step("computing the IQNs of target " + target.targetName,
                 [&] { return dorvi::util::GetTargetIqns(target); });
        out << "    " << target.targetIndex << " " << target.targetName << ", owner "
            << ControllerName(target.targetOwner) << ", LUNs " << Join(target.mappedLunIDList)
            << ", access-list entries " << target.targetAclList.size() << "\n"
            << "      IQN pair  " << iqns[0] << "\n"
            << "                " << (iqns[1].empty() ? "(none)" : iqns[1]) << "\n";
    }
    const std::string defaultIqn = Step("computing the default initiator IQN",
                                        [&] { return dorvi::util::GetDefaultInitiatorIqn(iscsi); });
    const std::vector<norvo::TargetInfo*> exploitable = dorvi::util::GetExploitableTargets(iscsi);
    std::vector<std::string> exploitableNames;
    for (const norvo::TargetInfo* target : exploitable) {
        exploitableNames.push_back(target->targetName);
    }
    // The set sorts the ids and drops duplicates, while the names keep the order of the vector.
    // Targets with the ids 3 and 1 are thus named in that order but listed as "1 3", so names and
    // ids must not be paired by position.
    const std::set<uint32_t> ids = dorvi::util::TargetListToTargetIdSet(exploitable);
    const std::set<std::string> initiators =
        dorvi::util::GetInitiatorIqnSet(client, iscsi, std::string());

    Table table;
    table.Row({"default initiator IQN", defaultIqn});
    table.Row({"exploitable targets", Join(exploitableNames) + " (target ids " +
                                          Join(std::vector<uint32_t>(ids.begin(), ids.end())) +
                                          ")"});
    for (const std::string& iqn : initiators) {
        // Values in a set are distinct, so only the first row gets the label and the others a
        // blank cell that keeps the column aligned. With no initiators the loop does not run,
        // begin() is not dereferenced and the row is left out.
        table.Row({iqn == *initiators.begin() ? "initiators" : "",
                   iqn + " (alias " + dorvi::util::GetInitiatorIqnAlias(iqn) + ")"});
    }
    out << "\n";
    table.Print(out, "    ");
    report.targets = iscsi.targetListInfo.size();
    report.initiators = initiators.size();
}

}  // namespace

// The identity check comes first, so no table is printed for a NAS that fails it. Each later step
// makes its own request and fills its own fields of the report.
void ShowNas(const dorvi::Nas& nas, norvo::Norvo& client, NasReport& report, std::ostream& out) {
    ShowSystem(nas, client, out);
    ShowPools(client, report, out);
    ShowLuns(client, report, out);
    ShowDisks(client, report, out);
    ShowIscsi(client, report, out);
}

}  // namespace zarn::examples
