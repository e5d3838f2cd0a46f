// getNetworkInfo:    -> { nasIPv4Ports: [port], nasIPv6Ports: [one per port, or none] }
// getServiceBinding: -> { enableServBind, interfaceList: [name],
//                         serviceList: [{ name, interfaceEnableList: [bool] }] }
// getModelLimit:     -> the three support flags, counts and sizes (decimal texts)
// getSystemInfo:     -> { serialNumber, modelName, internalModelName, controllers: [{ name }] }
// getDeviceInfo:     -> { enclosure: { diskList, raidList } }
// getEnclosure:      -> { enclosure: { poolList (full form), raidList } }

#include <algorithm>

#include <xmlrpc-c/base.hpp>

#include "handlers.h"
#include "replies.h"

namespace zarn::simulator {

namespace {

using xmlrpc_c::value_array;
using xmlrpc_c::value_boolean;
using xmlrpc_c::value_int;
using xmlrpc_c::value_string;

// The slot travels as an integer, but the status and the management flag travel as texts: status 1
// becomes "1" and a management port "1", any other port "0". A client that decodes by type depends
// on this difference.
Members Ipv4Members(const NetworkPort& port) {
    return {
        {"interfaceSlotID", value_int(port.interfaceSlotID)},
        {"status", value_string(std::to_string(port.status))},
        {"isManagePort", value_string(port.isManagePort ? "1" : "0")},
        {"interfaceName", value_string(port.interfaceName)},
        {"macAddress", value_string(port.macAddress)},
        {"ip", value_string(port.ip)},
        {"netmask", value_string(port.netmask)},
    };
}

// Also called for a port without IPv6 when another port has it. Such a port is reported as not
// enabled, and its entry keeps the two lists aligned.
Members Ipv6Members(const NetworkPort& port) {
    return {
        {"enabled", value_boolean(port.hasIpv6 && port.ipv6Enabled)},
        {"ipv6", value_string(port.ipv6)},
        {"prefixLength", value_int(port.prefixLength)},
    };
}

// Like the other handlers here, it has no parameters of its own, so it ends the reading before it
// looks at the model.
xmlrpc_c::value GetNetworkInfo(Simulator& simulator, Params& p) {
    p.EndRead();
    const std::vector<NetworkPort>& ports = simulator.nas.ports;
    // The IPv6 list pairs with the IPv4 list by position, or is empty.
    const bool anyIpv6 =
        std::any_of(ports.begin(), ports.end(), [](const NetworkPort& n) { return n.hasIpv6; });
    // With three ports of which only the second has IPv6, both lists hold three entries and the
    // first and third IPv6 entries are disabled. If no port has IPv6, the second list is empty
    // instead of holding three disabled entries.
    return Ok({
        {"nasIPv4Ports", StructArray(ports, &Ipv4Members)},
        {"nasIPv6Ports", anyIpv6 ? StructArray(ports, &Ipv6Members)
                                 : xmlrpc_c::value(value_array(std::vector<xmlrpc_c::value>()))},
    });
}

xmlrpc_c::value GetServiceBinding(Simulator& simulator, Params& p) {
    p.EndRead();
    const NasModel& nas = simulator.nas;
    std::vector<xmlrpc_c::value> interfaces;
    // This loop and the one over the ports inside each service walk the same list, so position i
    // means the same port in both arrays.
    for (const NetworkPort& port : nas.ports) {
        interfaces.push_back(value_string(port.interfaceName));
    }
    std::vector<xmlrpc_c::value> services;
    for (const BoundService& service : nas.serviceBinding.services) {
        std::vector<xmlrpc_c::value> enabled;
        // One flag per port, in port order: with ports eth0, eth1 and eth2, a service bound to
        // eth0 and eth2 gives true, false, true. A bound name without a port would vanish from the
        // reply unnoticed; CheckServiceBinding rules that out when the state is loaded.
        for (const NetworkPort& port : nas.ports) {
            const auto& on = service.interfaces;
            enabled.push_back(
                value_boolean(std::find(on.begin(), on.end(), port.interfaceName) != on.end()));
        }
        services.push_back(Struct(
            {{"name", value_string(service.name)}, {"interfaceEnableList", value_array(enabled)}}));
    }
    return Ok({
        {"enableServBind", value_boolean(nas.serviceBinding.enableServBind)},
        {"interfaceList", value_array(interfaces)},
        {"serviceList", value_array(services)},
    });
}

// Counts fit the 32-bit integer of XML-RPC, but sizes may not: 4398046511104 bytes is far beyond
// it and goes out as text.
xmlrpc_c::value GetModelLimit(Simulator& simulator, Params& p) {
    p.EndRead();
    const ModelLimits& limits = simulator.nas.limits;
    return Ok({
        {"isFlexibleVolumeSupport", value_boolean(limits.isFlexibleVolumeSupport)},
        {"isSambaA4Support", value_boolean(limits.isSambaA4Support)},
        {"isSnapshotSupport", value_boolean(limits.isSnapshotSupport)},
        {"maxPoolNum", value_int(limits.maxPoolNum)},
        {"maxPoolSize", Decimal(limits.maxPoolSize)},
        {"maxVolNum", value_int(limits.maxVolNum)},
        {"maxVolSize", Decimal(limits.maxVolSize)},
        {"minVolSize", Decimal(limits.minVolSize)},
        {"maxCacheVolSize", Decimal(limits.maxCacheVolSize)},
        {"minCacheVolSize", Decimal(limits.minCacheVolSize)},
    });
}

// The serial number is sent even if the state file gave none; it is an empty text then.
Members ControllerMembers(const Controller& controller) {
    return {
        {"name", value_string(controller.name)},
        {"serialNumber", value_string(controller.serialNumber)},
    };
}

// Controllers keep the order of the model, so where there are two, "SCA" comes before "SCB", as
// CheckControllers requires.
xmlrpc_c::value GetSystemInfo(Simulator& simulator, Params& p) {
    p.EndRead();
    const SystemIdentity& system = simulator.nas.system;
    return Ok({
        {"serialNumber", value_string(system.serialNumber)},
        {"modelName", value_string(system.modelName)},
        {"internalModelName", value_string(system.internalModelName)},
        {"controllers", StructArray(system.controllers, &ControllerMembers)},
    });
}

// Builds its RAID list with the same function as getEnclosure, so the two replies describe a group
// identically.
xmlrpc_c::value GetDeviceInfo(Simulator& simulator, Params& p) {
    p.EndRead();
    const NasModel& nas = simulator.nas;
    return Ok({{"enclosure", Struct({{"diskList", StructArray(nas.disks, &DiskMembers)},
                                     {"raidList", StructArray(nas.raids, &RaidMembers)}})}});
}

xmlrpc_c::value GetEnclosure(Simulator& simulator, Params& p) {
    p.EndRead();
    const NasModel& nas = simulator.nas;
    // StructArray hands over only the record, while the full form of a pool also needs the model,
    // hence the capture. Capturing by reference is enough because the array is complete before
    // this function returns.
    const auto fullPool = [&](const Pool& pool) { return PoolFullMembers(nas, pool); };
    return Ok({{"enclosure", Struct({{"poolList", StructArray(nas.pools, fullPool)},
                                     {"raidList", StructArray(nas.raids, &RaidMembers)}})}});
}

}  // namespace

// LoggedIn makes Service::Call check the client identifier and hide it from the reader, which is
// why none of these handlers deals with it. The table keeps only a pointer to each name, so the
// names must be literals or otherwise outlive the registered methods.
void AddSystemMethods(MethodTable& table) {
    table.push_back({"zarnRemoteAPI.getNetworkInfo", Access::LoggedIn, &GetNetworkInfo});
    table.push_back({"zarnRemoteAPI.getServiceBinding", Access::LoggedIn, &GetServiceBinding});
    table.push_back({"zarnRemoteAPI.getModelLimit", Access::LoggedIn, &GetModelLimit});
    table.push_back({"zarnRemoteAPI.getSystemInfo", Access::LoggedIn, &GetSystemInfo});
    table.push_back({"zarnRemoteAPI.getDeviceInfo", Access::LoggedIn, &GetDeviceInfo});
    table.push_back({"zarnRemoteAPI.getEnclosure", Access::LoggedIn, &GetEnclosure});
}

}  // namespace zarn::simulator
