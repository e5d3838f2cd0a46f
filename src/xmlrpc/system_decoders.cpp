// Replies read here:
//   getNetworkInfo     { nasIPv4Ports: [{ interfaceSlotID, status: "int", isManagePort: "0"|"1",
//                          interfaceName, macAddress, ip, netmask }],
//                        nasIPv6Ports: [{ enabled, ipv6, prefixLength }] (same length, or empty) }
//   getServiceBinding  { enableServBind, interfaceList: [name],
//                        serviceList: [{ interfaceEnableList: [bool], name }] }
//   getModelLimit      { isFlexibleVolumeSupport, isSambaA4Support, isSnapshotSupport,
//                        maxPoolNum, maxPoolSize: "decimal", maxVolNum, maxVolSize,
//                        minVolSize, maxCacheVolSize, minCacheVolSize }
//   getSystemInfo      { serialNumber, modelName, internalModelName, controllers: [{ name }] }
//   getDeviceInfo      { enclosure: { diskList: [disk], raidList: [raid] } }

#include "xmlrpc/system_decoders.h"

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <norvo/exception.h>

#include "xmlrpc/disk_decoders.h"
#include "xmlrpc/model_families.h"
#include "xmlrpc/pool_decoders.h"
#include "xmlrpc/text_numbers.h"

namespace zarn::norvo::xmlrpc {

namespace {

// Fills everything but ipv6Info, which CreateNetworkInfo adds afterwards from the separate IPv6
// list when the reply has one.
NetworkInterface CreateNetworkInterface(const XmlRpcMap& ipv4) {
    NetworkInterface port;
    port.interfaceSlotID  = ipv4.Get("interfaceSlotID").ToInt();
    // The status is a number sent as text: "0" gives false, while any other number in range, such
    // as "2" or "-1", gives true. Text without digits makes ParseStoi throw std::invalid_argument,
    // which passes through to the caller of CreateNetworkInfo.
    port.status           = ParseStoi(ipv4.Get("status").ToString()) != 0;
    // Compared as text, not parsed: only exactly "1" gives true, so an empty or unexpected text
    // reads as false instead of throwing.
    port.isManagePort     = ipv4.Get("isManagePort").ToString() == "1";
    port.interfaceName    = ipv4.Get("interfaceName").ToString();
    port.macAddress       = ipv4.Get("macAddress").ToString();
    port.ipv4Info.ip      = ipv4.Get("ip").ToString();
    port.ipv4Info.netmask = ipv4.Get("netmask").ToString();
    // The IPv4 entry is read without any enabled flag, so a listed port always counts as enabled,
    // unlike IPv6, where the reply says so.
    port.ipv4Info.enabled = true;
    return port;
}

void ReadIpv6(const XmlRpcMap& ipv6, NetworkInterface::IPv6Info& info) {
    info.enabled      = ipv6.Get("enabled").ToBool();
    info.ipv6         = ipv6.Get("ipv6").ToString();
    info.prefixLength = static_cast<uint32_t>(ipv6.Get("prefixLength").ToInt());
}

// Sorts a model into Listed or Unlisted by the family code that the pattern's first group captures
// from the model name. The first family is Listed at once. The second and third are Listed only if
// the internal model name contains the first family's code. Any other family that matches the
// pattern is Unlisted, and a name that does not match throws.
ModelType ModelTypeOf(const std::string& modelName, const std::string& internalModelName) {
    // Static, so the expression is compiled on the first call and reused. The pattern must keep
    // the family code in its first capture group, since match[1] is read below.
    static const std::regex pattern(model_family::kModelNamePattern, std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(modelName, match, pattern)) {
        throw Exception("The model name '" + modelName + "' is ill-formed.");
    }
    const std::string family = match[1].str();
    if (family == model_family::kFirst) {
        return ModelType::Listed;
    }
    // For these two families the public name alone does not decide. The internal name is searched
    // for the first family's code at any position, not just at its start.
    const bool relatedFamily = family == model_family::kSecond || family == model_family::kThird;
    if (relatedFamily && internalModelName.find(model_family::kFirst) != std::string::npos) {
        return ModelType::Listed;
    }
    return ModelType::Unlisted;
}

// Only the last letter of a controller's name tells which one it is.
ControllerId ControllerFromName(const std::string& name) {
    // back() on an empty string is undefined, so an empty name is replaced by '\0', which matches
    // neither letter and ends as NoController.
    const char last = name.empty() ? '\0' : name.back();
    if (last == 'A' || last == 'a') {
        return ControllerId::ControllerA;
    }
    if (last == 'B' || last == 'b') {
        return ControllerId::ControllerB;
    }
    return ControllerId::NoController;
}

// A feature that is not supported is simply absent from the set; no entry records a false value.
void AddIf(std::set<ModelFeature>& features, bool supported, ModelFeature feature) {
    if (supported) {
        features.insert(feature);
    }
}

}  // namespace

// Joins two parallel lists into one entry per port, in the order of the IPv4 list. The lengths are
// checked before the loop, because ipv6Ports is indexed with the IPv4 position.
NetworkInfo CreateNetworkInfo(const XmlRpcMap& reply) {
    const std::vector<XmlRpcValue> ipv4Ports = reply.Get("nasIPv4Ports").ToList();
    const std::vector<XmlRpcValue> ipv6Ports = reply.Get("nasIPv6Ports").ToList();
    // Ports without IPv6 come with an empty IPv6 list; otherwise the two lists
    // pair up by position.
    if (!ipv6Ports.empty() && ipv6Ports.size() != ipv4Ports.size()) {
        throw Exception("The length of Ipv4 list and ipv6 list is different.");
    }
    NetworkInfo info;
    info.interfaces.reserve(ipv4Ports.size());
    for (size_t i = 0; i < ipv4Ports.size(); ++i) {
        const XmlRpcMap ipv4  = ipv4Ports[i].ToMap();
        // With an empty IPv6 list, ipv6Ports[i] would be out of range. The empty map only fills
        // the gap and is not read, because the test below skips ReadIpv6 and leaves ipv6Info as
        // NetworkInterface constructs it.
        const XmlRpcMap ipv6  = ipv6Ports.empty() ? XmlRpcMap() : ipv6Ports[i].ToMap();
        NetworkInterface port = CreateNetworkInterface(ipv4);
        if (!ipv6Ports.empty()) {
            ReadIpv6(ipv6, port.ipv6Info);
        }
        info.interfaces.push_back(std::move(port));
    }
    return info;
}

// Turns the reply's positional flags into maps keyed by name. With interfaceList ["eth0", "eth1"]
// and a service "smb" whose interfaceEnableList is [true, false], serviceList gets "smb" mapped to
// eth0 = true and eth1 = false.
ServiceBindingInfo CreateServiceBindingInfo(const XmlRpcMap& reply) {
    ServiceBindingInfo info;
    info.enableServBind                          = reply.Get("enableServBind").ToBool();
    const std::vector<XmlRpcValue> interfaceList = reply.Get("interfaceList").ToList();
    const std::vector<XmlRpcValue> serviceList   = reply.Get("serviceList").ToList();
    for (const XmlRpcValue& element : serviceList) {
        const XmlRpcMap service                = element.ToMap();
        const std::vector<XmlRpcValue> enabled = service.Get("interfaceEnableList").ToList();
        // Flag i belongs to interface i, so a service with more or fewer flags than there are
        // interfaces fails the whole reply. An empty flag list is no exception here, unlike the
        // empty IPv6 list in CreateNetworkInfo.
        if (enabled.size() != interfaceList.size()) {
            throw Exception("Inconsistent length of the two interface list");
        }
        // emplace never replaces: a repeated interface or service keeps its
        // first entry.
        std::map<std::string, bool> interfaces;
        for (size_t i = 0; i < interfaceList.size(); ++i) {
            std::string interfaceName = interfaceList[i].ToString();
            const bool on             = enabled[i].ToBool();
            interfaces.emplace(std::move(interfaceName), on);
        }
        // A repeated service is dropped only at this point, so its flag list has already had to
        // pass the length check above.
        info.serviceList.emplace(service.Get("name").ToString(), std::move(interfaces));
    }
    return info;
}

ModelLimit CreateModelLimit(const XmlRpcMap& reply) {
    ModelLimit limit;
    // A reference into the result, so the AddIf calls below fill limit.features directly.
    std::set<ModelFeature>& features = limit.features;
    AddIf(features, reply.Get("isFlexibleVolumeSupport").ToBool(), ModelFeature::FlexibleVolume);
    AddIf(features, reply.Get("isSambaA4Support").ToBool(), ModelFeature::SambaA4);
    AddIf(features, reply.Get("isSnapshotSupport").ToBool(), ModelFeature::Snapshot);
    limit.maxPoolNum      = reply.Get("maxPoolNum").ToInt();
    // Sizes are read as unsigned 64-bit values, the pool and volume counts with ToInt.
    limit.maxPoolSize     = reply.Get("maxPoolSize").ToUInt64();
    limit.maxVolNum       = reply.Get("maxVolNum").ToInt();
    limit.maxVolSize      = reply.Get("maxVolSize").ToUInt64();
    limit.minVolSize      = reply.Get("minVolSize").ToUInt64();
    limit.maxCacheVolSize = reply.Get("maxCacheVolSize").ToUInt64();
    limit.minCacheVolSize = reply.Get("minCacheVolSize").ToUInt64();
    return limit;
}

SystemInfo CreateSystemInfo(const XmlRpcMap& reply) {
    SystemInfo info;
    info.serialNumber      = reply.Get("serialNumber").ToString();
    info.modelName         = reply.Get("modelName").ToString();
    info.internalModelName = reply.Get("internalModelName").ToString();
    // An ill-formed model name fails before the controllers are looked at.
    info.modelType = ModelTypeOf(info.modelName, info.internalModelName);
    for (const XmlRpcValue& controller : reply.Get("controllers").ToList()) {
        // Each controller adds one entry in reply order. A name ending in neither A nor B adds
        // NoController instead of being skipped, so positions still match the reply's list.
        info.controllers.push_back(ControllerFromName(controller.ToMap().Get("name").ToString()));
    }
    return info;
}

// Disks are decoded before RAID groups, both from the enclosure map. The result is returned only
// once both succeed, so an exception from either leaves the caller with no partial DeviceInfo.
DeviceInfo CreateDeviceInfo(const XmlRpcMap& reply) {
    DeviceInfo info;
    const XmlRpcMap enclosure = reply.Get("enclosure").ToMap();
    info.diskList             = ToRecords(enclosure.Get("diskList"), &CreateDiskInfo);
    // Created anew for each reply and handed only to the RAID list; the disk list above is decoded
    // without it.
    DiskEntryBudget budget;
    info.raidList = CreateRaidList(enclosure.Get("raidList"), budget);
    return info;
}

}  // namespace zarn::norvo::xmlrpc
