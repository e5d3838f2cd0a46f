/*
 * Turns the records of both libraries into ordered JSON, so keys print in the order written here.
 * Records that hold other records convert them through ToJsonList, which calls back into these
 * overloads: an enclosure converts its pools, and a pool its RAID groups. Enumerations become
 * names or plain numbers, and values derived by the support library's helpers stand beside the raw
 * fields they explain. The functions share no state and only read their argument. The commands use
 * the results both for showing records and for the before and after states of a change.
 */
#include "records_json.h"

#include <dorvi/cmpi_utility.h>
#include <dorvi/iscsi_utility.h>
#include <dorvi/status_utility.h>

#include "format.h"

namespace zarn::norvoctl {

namespace {

// The switch has no default, which lets a compiler warn when an enumerator is added without a
// name. A value that matches no case falls through to "unknown".
const char* FeatureName(norvo::ModelFeature feature) {
    switch (feature) {
        case norvo::ModelFeature::FlexibleVolume:
            return "FlexibleVolume";
        case norvo::ModelFeature::SambaA4:
            return "SambaA4";
        case norvo::ModelFeature::Snapshot:
            return "Snapshot";
    }
    return "unknown";
}

}  // namespace

// Keys one a line, in the order the records read.

Json ToJson(const dorvi::Nas& nas) {
    // The connection's fields are picked one by one, so a field added to that record stays out of
    // the output until it is named here.
    const dorvi::NasConnectionInfo& connection = nas.connectionInfo;
    return {
        {"systemName", dorvi::util::GetSystemName(nas)},
        {"SerialNumber", nas.SerialNumber},
        {"ModelName", nas.ModelName},
        {"InternalModelName", nas.InternalModelName},
        {"Firmware", nas.Firmware},
        {"connectionInfo",
         {{"MasterIP", connection.MasterIP},
          {"Port", connection.Port},
          {"HttpsEnabled", connection.HttpsEnabled},
          {"Username", connection.Username}}},
    };
}

// The status goes out twice: hdStatus as the enumeration's number, and OperationalStatus as the
// helper derives it from that same value.
Json ToJson(const norvo::DiskInfo& disk) {
    return {
        {"hdNo", disk.hdNo},
        {"pdType", disk.pdType},
        {"hdRevision", disk.hdRevision},
        {"capacityBytes", disk.capacityBytes},
        {"hdRpm", disk.hdRpm},
        {"hdStatus", static_cast<int32_t>(disk.hdStatus)},
        {"OperationalStatus", dorvi::util::GetOperationalStatus(disk.hdStatus)},
        {"isCreatable", disk.isCreatable},
        {"hdGlobalSpare", disk.hdGlobalSpare},
        {"hdIfssd", disk.hdIfssd},
    };
}

Json ToJson(const norvo::DiskHealth& health) {
    // The JSON library reads a braced list as an object when each element is a pair starting with
    // a string; otherwise it would become an array. Each entry in these converters must keep that
    // form.
    return {{"Id", health.Id}, {"Summary", health.Summary}};
}

Json ToJson(const norvo::DriveInfo& drive) {
    return {{"modelFamily", drive.modelFamily}, {"model", drive.model}, {"serial", drive.serial}};
}

Json ToJson(const norvo::RaidInfo& raid) {
    return {
        {"raidId", raid.raidId},
        {"raidLevel", raid.raidLevel},
        {"pdList", raid.pdList},
        {"spareHdList", raid.spareHdList},
    };
}

// Unlike a disk, whose status value alone is enough, the pool is handed whole to the status
// helper.
Json ToJson(const norvo::PoolInfo& pool) {
    return {
        {"poolID", pool.poolID},
        {"poolName", pool.poolName},
        {"poolOwner", pool.poolOwner},
        {"poolUuid", pool.poolUuid},
        {"poolStatus", pool.poolStatus},
        {"OperationalStatus", dorvi::util::GetOperationalStatus(pool)},
        {"poolCapacity", pool.poolCapacity},
        {"poolFreesize", pool.poolFreesize},
        {"lunMetaReserveRatio", pool.lunMetaReserveRatio},
        {"poolRaidInfo", ToJsonList(pool.poolRaidInfo)},
    };
}

Json ToJson(const norvo::VolumeInfo& volume) {
    return {{"volPath", volume.volPath}, {"poolID", volume.poolID}};
}

// ToJsonList finds only converters declared above it in the header: the records live in another
// namespace, so argument-dependent lookup does not reach this one. A new record type used in a
// list needs its declaration there.
Json ToJson(const norvo::Enclosure& enclosure) {
    return {{"poolList", ToJsonList(enclosure.poolList)},
            {"raidList", ToJsonList(enclosure.raidList)}};
}

Json ToJson(const norvo::DeviceInfo& device) {
    return {{"diskList", ToJsonList(device.diskList)}, {"raidList", ToJsonList(device.raidList)}};
}

// ResizeLun overwrites "lunCapacity" in this result by name. If the key were renamed only here,
// that assignment would add a second key and leave the wrong capacity in the state before.
Json ToJson(const norvo::LunInfo& lun) {
    return {
        {"lunIndex", lun.lunIndex},
        {"lunName", lun.lunName},
        {"lunType", lun.lunType},
        {"poolID", lun.poolID},
        {"lunPath", lun.lunPath},
        {"lunCapacity", lun.lunCapacity},
        {"isThinProvision", lun.isThinProvision},
        {"blockSize", lun.blockSize},
        {"lunStatus", lun.lunStatus},
        {"OperationalStatus", dorvi::util::GetOperationalStatus(lun)},
        {"lunNaa", lun.lunNaa},
        {"Owner", lun.Owner},
        {"progress", lun.progress},
        {"encryptionEnabled", lun.encryptionEnabled},
        {"isLocked", lun.isLocked},
        {"lunTargetList", lun.lunTargetList},
    };
}

Json ToJson(const norvo::IscsiPortalInfo& portal) {
    return {
        {"bServiceEnable", portal.bServiceEnable},   {"servicePort", portal.servicePort},
        {"bISNSEnable", portal.bISNSEnable},         {"ISNSIP", portal.ISNSIP},
        {"targetIQNPrefix", portal.targetIQNPrefix}, {"targetIQNPostfix", portal.targetIQNPostfix},
    };
}

Json ToJson(const norvo::TargetInfo& target) {
    // Starts as an object, so a target without IQNs prints {} and not null. Each IQN is keyed by
    // its controller's name, such as "SCA"; two controllers with the same name would leave only
    // the later one.
    Json iqns = Json::object();
    for (const auto& [controller, iqn] : target.targetIqn) {
        iqns[ControllerName(controller)] = iqn;
    }
    // "targetIqn" is the map as stored, while "targetIqns" is a list of exactly two strings, the
    // second of which may be empty.
    return {
        {"targetIndex", target.targetIndex},
        {"targetName", target.targetName},
        {"targetOwner", ControllerName(target.targetOwner)},
        {"targetStatus", target.targetStatus},
        {"targetIqn", iqns},
        {"targetIqns", dorvi::util::GetTargetIqns(target)},
        {"mappedLunIDList", target.mappedLunIDList},
        {"targetAclList", target.targetAclList},
    };
}

// Both address blocks are written whether or not they are enabled, so a reader of the JSON must
// check "enabled" before using an address.
Json ToJson(const norvo::NetworkInterface& port) {
    return {
        {"interfaceSlotID", port.interfaceSlotID},
        {"interfaceName", port.interfaceName},
        {"macAddress", port.macAddress},
        {"status", port.status},
        {"isManagePort", port.isManagePort},
        {"ipv4Info",
         {{"enabled", port.ipv4Info.enabled},
          {"ip", port.ipv4Info.ip},
          {"netmask", port.ipv4Info.netmask}}},
        {"ipv6Info",
         {{"enabled", port.ipv6Info.enabled},
          {"ipv6", port.ipv6Info.ipv6},
          {"prefixLength", port.ipv6Info.prefixLength}}},
    };
}

Json ToJson(const norvo::ServiceBindingInfo& binding) {
    return {{"enableServBind", binding.enableServBind}, {"serviceList", binding.serviceList}};
}

Json ToJson(const norvo::SystemInfo& system) {
    // An explicit array, so that a system without controllers prints [] where an untouched Json
    // value would print null.
    Json controllers = Json::array();
    for (const norvo::ControllerId controller : system.controllers) {
        controllers.push_back(ControllerName(controller));
    }
    // Any model type other than Listed is printed as "Unlisted", so a third enumerator would need
    // its own case here.
    return {
        {"serialNumber", system.serialNumber},
        {"modelName", system.modelName},
        {"internalModelName", system.internalModelName},
        {"controllers", controllers},
        {"modelType", system.modelType == norvo::ModelType::Listed ? "Listed" : "Unlisted"},
    };
}

Json ToJson(const norvo::ModelLimit& limit) {
    // Features go out by name in the record's order, and again an empty set stays [].
    Json features = Json::array();
    for (const norvo::ModelFeature feature : limit.features) {
        features.push_back(FeatureName(feature));
    }
    return {
        {"features", features},
        {"maxPoolNum", limit.maxPoolNum},
        {"maxPoolSize", limit.maxPoolSize},
        {"minPoolSize", limit.minPoolSize},
        {"maxVolNum", limit.maxVolNum},
        {"maxVolSize", limit.maxVolSize},
        {"minVolSize", limit.minVolSize},
        {"maxCacheVolNum", limit.maxCacheVolNum},
        {"maxCacheVolSize", limit.maxCacheVolSize},
        {"minCacheVolSize", limit.minCacheVolSize},
    };
}

}  // namespace zarn::norvoctl
