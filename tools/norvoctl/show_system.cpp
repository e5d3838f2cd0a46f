// show system, limits, network, bindings: what the NAS says of itself.

#include <limits>
#include <set>

#include <norvo/system.h>

#include "format.h"
#include "show_sections.h"

namespace zarn::norvoctl {

namespace {

// The record's initial values (a count of -1, all bits of a size set) stand
// for what the service does not report.
std::string Limit(uint64_t bytes) {
    // Only the exact all-ones value becomes "-"; a size of 0 goes through Size like any other.
    return bytes == std::numeric_limits<uint64_t>::max() ? "-" : Size(bytes);
}

std::string Count(int32_t count) {
    // Any negative count prints as "-", while 0 prints as "0", so a limit of none stays distinct
    // from an unreported one.
    return count < 0 ? "-" : std::to_string(count);
}

}  // namespace

Section ShowSystem(norvo::Norvo& client) {
    const norvo::SystemInfo system = client.GetSystemInfo();
    std::vector<std::string> controllers;
    for (const norvo::ControllerId controller : system.controllers) {
        controllers.push_back(ControllerName(controller));
    }
    Fields fields;
    fields.Add("serial number", system.serialNumber);
    fields.Add("model", system.modelName + " (" + system.internalModelName + ")");
    fields.Add("controllers", Join(controllers));
    // Two texts cover the model type: whatever is not Listed reads as unlisted.
    fields.Add("model type",
               system.modelType == norvo::ModelType::Listed ? "listed family" : "unlisted family");
    return {ToJson(system), fields.Text()};
}

Section ShowLimits(norvo::Norvo& client) {
    const norvo::ModelLimit limit = client.GetModelLimit();
    // Built before the fields because the features line reads its texts back out of this JSON. The
    // "features" key must therefore stay an array of strings, or the conversion below fails.
    const Json json = ToJson(limit);
    Fields fields;
    fields.Add("features", Join(json["features"].get<std::vector<std::string>>()));
    Table table({"", "AT MOST", "SMALLEST", "LARGEST"});
    table.Add(
        {"pools", Count(limit.maxPoolNum), Limit(limit.minPoolSize), Limit(limit.maxPoolSize)});
    table.Add(
        {"volumes", Count(limit.maxVolNum), Limit(limit.minVolSize), Limit(limit.maxVolSize)});
    table.Add({"cache volumes", Count(limit.maxCacheVolNum), Limit(limit.minCacheVolSize),
               Limit(limit.maxCacheVolSize)});
    return {json, fields.Text() + "\n" + table.Text()};
}

Section ShowNetwork(norvo::Norvo& client) {
    const norvo::NetworkInfo network = client.GetNetworkInfo();
    Table table({"SLOT", "PORT", "MAC", "LINK", "MANAGEMENT", "IPV4", "NETMASK", "IPV6"});
    for (const norvo::NetworkInterface& port : network.interfaces) {
        const auto& v6 = port.ipv6Info;
        // An enabled IPv6 address prints with its prefix length, so fe80::1 with 64 gives
        // fe80::1/64. A disabled one prints "-" whatever address the record holds.
        table.Add({std::to_string(port.interfaceSlotID), port.interfaceName, port.macAddress,
                   port.status ? "up" : "down", YesNo(port.isManagePort), port.ipv4Info.ip,
                   port.ipv4Info.netmask,
                   v6.enabled ? v6.ipv6 + "/" + std::to_string(v6.prefixLength) : "-"});
    }
    // The extra braces wrap the list in a JSON object with the single key "interfaces".
    return {{{"interfaces", ToJsonList(network.interfaces)}}, table.Text()};
}

Section ShowBindings(norvo::Norvo& client) {
    const norvo::ServiceBindingInfo binding = client.GetServiceBinding();
    // A first pass gathers the port names of all services, since one service may list ports that
    // another lacks. The set drops repeats and sorts the names, which fixes the order of the
    // columns.
    std::set<std::string> ports;
    for (const auto& [service, interfaces] : binding.serviceList) {
        for (const auto& entry : interfaces) {
            ports.insert(entry.first);
        }
    }
    std::vector<std::string> header{"SERVICE"};
    header.insert(header.end(), ports.begin(), ports.end());
    Table table(header);
    for (const auto& [service, interfaces] : binding.serviceList) {
        std::vector<std::string> row{service};
        // Walking the same set as the header keeps the cells under their ports. With ports eth0
        // and eth1, a service that has only eth0 switched on gives "on" and "-". A port that the
        // service does not list and one set to false look the same.
        for (const std::string& port : ports) {
            const auto found = interfaces.find(port);
            row.push_back(found != interfaces.end() && found->second ? "on" : "-");
        }
        table.Add(row);
    }
    Fields fields;
    fields.Add("service binding", binding.enableServBind ? "enabled" : "disabled");
    return {ToJson(binding), fields.Text() + table.Text()};
}

}  // namespace zarn::norvoctl
