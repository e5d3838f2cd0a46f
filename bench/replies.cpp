/*
 * Builds the XML-RPC replies that a benchmark service sends, as value trees whose contents depend
 * only on their arguments. ReplyXmlFor picks a builder by method name, passes it the call's first
 * int as a size or an id, and serialises the result. The list builders make record i from i alone,
 * so the same size gives the same data each time. Most replies go through Reply, which adds the
 * result members that the raw client's walks check before anything else.
 */
#include "replies.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <xmlrpc-c/xml.hpp>

#include "wire.h"

namespace zarn::bench {

namespace {

using Members = std::map<std::string, xmlrpc_c::value>;

xmlrpc_c::value Int(int32_t v) {
    return xmlrpc_c::value_int(v);
}
xmlrpc_c::value Bool(bool v) {
    return xmlrpc_c::value_boolean(v);
}
xmlrpc_c::value Dbl(double v) {
    return xmlrpc_c::value_double(v);
}
xmlrpc_c::value Str(const std::string& v) {
    return xmlrpc_c::value_string(v);
}
// Spelled out: a braced single value would pick value_array's converting
// constructor instead of the one taking the elements.
xmlrpc_c::value Array(const std::vector<xmlrpc_c::value>& elements) {
    return xmlrpc_c::value_array(elements);
}

// `format` must hold exactly one conversion for an unsigned int, such as %06u or %08x. Text beyond
// 127 characters would be cut off.
std::string Numbered(const char* format, uint32_t n) {
    char text[128];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

Members ResultMembers() {
    return {{"resultCode", Int(0)}, {"resultMessage", Str("")}};
}

Members LunMembers(uint32_t index) {
    return {
        {"lunStatus", Int(index % 7 == 0 ? 3 : 1)},
        {"lunIndex", Int(static_cast<int32_t>(index))},
        {"lunName", Str(Numbered("lun-%06u", index))},
        {"lunNaa", Str(Numbered("6e843b6f0c1d4a2b9e7f5a3c%08x", index))},
        {"lunCapacity", Str(std::to_string(uint64_t{107374182400} + index * uint64_t{1073741824}))},
        {"lunPath", Str(Numbered("/share/pool1/iscsi/lun-%06u.img", index))},
        {"lunType", Int(0)},
        {"isThinProvision", Bool(index % 2 == 0)},
        {"poolID", Str("pool-1")},
        {"progress", Dbl(100.0)},
        {"encryptionEnabled", Bool(false)},
        {"isLocked", Bool(false)},
        {"blockSize", Str("4096")},
        {"Owner", Int(static_cast<int32_t>(index % 2))},
        {"lunTargetList", Array({Int(static_cast<int32_t>(index % 1000)),
                                 Int(static_cast<int32_t>(index % 1000 + 1000))})},
        // Sent by the service, read by nobody.
        {"lunThreshold", Int(80)},
    };
}

xmlrpc_c::value TargetStruct(uint32_t index) {
    const std::string iqn = Numbered("iqn.2004-04.com.example:nas:iscsi.target%06u", index);
    return xmlrpc_c::value_struct(Members{
        {"targetIndex", Int(static_cast<int32_t>(index))},
        {"targetName", Str(Numbered("target%06u", index))},
        {"targetStatus", Int(1)},
        {"targetOwner", Str(index % 2 == 0 ? "SCA" : "SCB")},
        {"targetIqn", Str(iqn + ".a")},
        {"targetIqn_scb", Str(iqn + ".b")},
        {"mappedLunIDList", Array({Str(std::to_string(index))})},
        {"targetAclList", Array({Str(Numbered("iqn.1991-05.com.example:host%06u", index)),
                                 Str(Numbered("iqn.1991-05.com.example:host%06u", index + 1))})},
    });
}

xmlrpc_c::value Reply(Members members) {
    Members all = ResultMembers();
    for (auto& [key, member] : members) {
        // A member passed in replaces a result member of the same name, so a caller could set its
        // own resultCode here.
        all.insert_or_assign(key, member);
    }
    return xmlrpc_c::value_struct(all);
}

}  // namespace

xmlrpc_c::value LunStruct(uint32_t index) {
    return xmlrpc_c::value_struct(LunMembers(index));
}

// A count of 0 gives an empty lunList, which is still present in the reply as the reader requires.
xmlrpc_c::value LunListReply(uint32_t lunCount) {
    std::vector<xmlrpc_c::value> luns;
    luns.reserve(lunCount);
    for (uint32_t i = 0; i < lunCount; ++i) {
        luns.push_back(LunStruct(i));
    }
    return Reply({{"lunList", xmlrpc_c::value_array(luns)}});
}

xmlrpc_c::value LunInfoReply() {
    // Index 42 is divisible by 7 and even, so this record has status 3, thin provisioning on and
    // Owner 0.
    return Reply(LunMembers(42));
}

// `count` sets the length of both lists, so a reply for 1000 holds 1000 LUNs and 1000 targets,
// with target i mapped to LUN i.
xmlrpc_c::value IscsiAllInfoReply(uint32_t count) {
    std::vector<xmlrpc_c::value> luns;
    std::vector<xmlrpc_c::value> targets;
    for (uint32_t i = 0; i < count; ++i) {
        luns.push_back(LunStruct(i));
        targets.push_back(TargetStruct(i));
    }
    // Both flags are true, so WalkIscsiAllInfo takes both of its conditional reads and needs
    // servicePort and ISNSIP to be here.
    const xmlrpc_c::value portal = xmlrpc_c::value_struct(Members{
        {"bServiceEnable", Bool(true)},
        {"bISNSEnable", Bool(true)},
        {"servicePort", Int(3260)},
        {"ISNSIP", Str("192.0.2.10")},
        {"targetIQNPrefix", Str("iqn.2004-04.com.example:nas:iscsi.")},
        {"targetIQNPostfix", Str(".a1b2c3")},
    });
    return Reply({{"iscsiPortal", portal},
                  {"lunListInfo", xmlrpc_c::value_array(luns)},
                  {"targetListInfo", xmlrpc_c::value_array(targets)}});
}

xmlrpc_c::value SystemInfoReply() {
    return Reply({
        {"serialNumber", Str("ZN2024A0001")},
        {"modelName", Str("ZN-4800")},
        {"internalModelName", Str("ZN4800-R2")},
        {"controllers", Array({xmlrpc_c::value_struct(Members{{"name", Str("SCA")}}),
                               xmlrpc_c::value_struct(Members{{"name", Str("SCB")}})})},
    });
}

xmlrpc_c::value PoolInfoReply() {
    const xmlrpc_c::value group =
        xmlrpc_c::value_struct(Members{{"memberID", Int(1)}, {"raidLevel", Int(5)}});
    return Reply({
        {"poolID", Str("pool-1")},
        {"poolCapacity", Str("107374182400000")},
        {"poolFreesize", Str("53687091200000")},
        {"poolOwner", Str("SCA")},
        {"poolStatus", Int(0)},
        {"poolUuid", Str("3f1c7e52-8a9d-4b6e-a0f1-2c3d4e5f6a7b")},
        {"poolName", Str("Storage Pool 1")},
        {"poolRaidInfo", Array({group})},
    });
}

// The two counts are independent and either may be 0. Pools and groups with an index divisible by
// 3 get raidLevel 1, the others 5.
xmlrpc_c::value EnclosureReply(uint32_t pools, uint32_t groups) {
    std::vector<xmlrpc_c::value> poolList;
    for (uint32_t i = 0; i < pools; ++i) {
        const xmlrpc_c::value group = xmlrpc_c::value_struct(Members{
            {"memberID", Int(static_cast<int32_t>(i))}, {"raidLevel", Int(i % 3 == 0 ? 1 : 5)}});
        poolList.push_back(xmlrpc_c::value_struct(Members{
            {"poolID", Str(Numbered("pool-%u", i))},
            {"poolCapacity", Str("107374182400000")},
            {"poolFreesize", Str("53687091200000")},
            {"poolOwner", Str(i % 2 == 0 ? "SCA" : "SCB")},
            {"poolStatus", Int(0)},
            {"poolUuid", Str(Numbered("3f1c7e52-8a9d-4b6e-a0f1-%012u", i))},
            {"poolName", Str(Numbered("Storage Pool %u", i))},
            {"poolRaidInfo", Array({group})},
        }));
    }
    std::vector<xmlrpc_c::value> raidList;
    for (uint32_t i = 0; i < groups; ++i) {
        // Each group takes four consecutive numbers, so no two groups share one. Group 2 starts at
        // 8: its pdList is "8,9,10" and its spareHdList is "11".
        const uint32_t disk = 4 * i;
        raidList.push_back(xmlrpc_c::value_struct(Members{
            {"raidId", Int(static_cast<int32_t>(i))},
            {"raidLevel", Int(i % 3 == 0 ? 1 : 5)},
            {"spareHdList", Str(Numbered("%u", disk + 3))},
            {"pdList",
             Str(Numbered("%u", disk) + Numbered(",%u", disk + 1) + Numbered(",%u", disk + 2))},
        }));
    }
    const xmlrpc_c::value enclosure =
        xmlrpc_c::value_struct(Members{{"poolList", xmlrpc_c::value_array(poolList)},
                                       {"raidList", xmlrpc_c::value_array(raidList)}});
    return Reply({{"enclosure", enclosure}});
}

xmlrpc_c::value InitReply(int32_t clientID) {
    return Reply({{"clientID", Int(clientID)}});
}

xmlrpc_c::value OkReply() {
    // Carries nothing but the result members, which is all that CheckResult looks at.
    return Reply({});
}

xmlrpc_c::value CreatedLunReply() {
    return Reply({{"lunIndex", Int(4242)}});
}

xmlrpc_c::value ReleaseReply() {
    // A bare int without result members. The raw client's walks would reject it as no struct, so
    // it has to be read directly.
    return Int(0);
}

std::string ResponseXml(const xmlrpc_c::value& result) {
    std::string xml;
    // Wrapping the value in an outcome marks it as a success, so the XML is a normal response and
    // not a fault. HTTP headers are not part of it.
    xmlrpc_c::xml::generateResponse(xmlrpc_c::rpcOutcome(result), &xml);
    return xml;
}

std::string ReplyXmlFor(const std::string& method, int32_t firstInt) {
    // Zero and negative numbers become size 0; a direct cast would turn -1 into 4294967295
    // records. kInit below gets the unclamped number, because there it is an id to echo.
    const uint32_t size = firstInt > 0 ? static_cast<uint32_t>(firstInt) : 0;
    if (method == wire::kInit) {
        return ResponseXml(InitReply(firstInt));
    }
    if (method == wire::kLogin || method == wire::kCreateBlockBasedLun) {
        return ResponseXml(method == wire::kLogin ? OkReply() : CreatedLunReply());
    }
    if (method == wire::kRelease) {
        return ResponseXml(ReleaseReply());
    }
    if (method == wire::kGetLunInfo) {
        return ResponseXml(LunInfoReply());
    }
    if (method == wire::kGetLunList) {
        return ResponseXml(LunListReply(size));
    }
    if (method == wire::kGetSystemInfo) {
        return ResponseXml(SystemInfoReply());
    }
    if (method == wire::kGetPoolInfo) {
        return ResponseXml(PoolInfoReply());
    }
    if (method == wire::kGetIscsiAllInfo) {
        return ResponseXml(IscsiAllInfoReply(size));
    }
    if (method == wire::kGetEnclosure) {
        // One number drives both lists: a first int of 3 gives three pools and three groups.
        return ResponseXml(EnclosureReply(size, size));
    }
    // An unknown method gives an empty string and no exception, so the caller has to tell that
    // case apart from a real reply.
    return std::string();
}

}  // namespace zarn::bench
