// Decoding of the network ports, service bindings, model limits, system
// identity and device inventory.

#include "xmlrpc/system_decoders.h"

#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/exception.h>

#include "decoder_builders.h"

namespace zarn::norvo::xmlrpc {
namespace {

using namespace test;
using Values = std::vector<Value>;

// Builds the members of one IPv4 port record in which everything but the name is fixed, so a test
// changes a single member through With. Only the slot travels as an integer; status and
// isManagePort are text that the decoder has to interpret.
Members Ipv4(const std::string& name) {
    return {{"interfaceSlotID", Int(1)},      {"status", Str("1")},
            {"isManagePort", Str("1")},       {"interfaceName", Str(name)},
            {"macAddress", Str("00:11")},     {"ip", Str("192.0.2.1")},
            {"netmask", Str("255.255.255.0")}};
}

// The prefix is signed, as the wire integer is, so a test can send -1 and see what the unsigned
// field of the decoded port makes of it.
Value Ipv6(const std::string& address, int32_t prefix) {
    return Struct({{"enabled", Bool(true)}, {"ipv6", Str(address)}, {"prefixLength", Int(prefix)}});
}

// Puts both lists into the reply even when one is empty, so the tests vary the lengths of the
// lists and not the presence of their keys.
XmlRpcMap Ports(const Values& ipv4, const Values& ipv6) {
    return MapOf({{"nasIPv4Ports", Array(ipv4)}, {"nasIPv6Ports", Array(ipv6)}});
}

// An empty IPv6 list is accepted next to two IPv4 ports. Each port then carries a disabled
// ipv6Info with an empty address and prefix 0.
TEST(NetworkDecoderTest, PortsWithoutIpv6) {
    const NetworkInfo info =
        CreateNetworkInfo(Ports({Struct(Ipv4("eth0")), Struct(Ipv4("eth1"))}, {}));
    ASSERT_EQ(info.interfaces.size(), 2u);
    // Looking at the second port means that a decoder repeating the first element would fail on
    // the name.
    const NetworkInterface& port = info.interfaces[1];
    EXPECT_EQ(port.interfaceName, "eth1");
    EXPECT_EQ(port.interfaceSlotID, 1);
    EXPECT_EQ(port.macAddress, "00:11");
    EXPECT_TRUE(port.ipv4Info.enabled);
    EXPECT_EQ(port.ipv4Info.ip, "192.0.2.1");
    EXPECT_EQ(port.ipv4Info.netmask, "255.255.255.0");
    EXPECT_FALSE(port.ipv6Info.enabled);
    EXPECT_EQ(port.ipv6Info.ipv6, "");
    EXPECT_EQ(port.ipv6Info.prefixLength, 0u);
    // Two empty lists give an empty result, not an error.
    EXPECT_TRUE(CreateNetworkInfo(Ports({}, {})).interfaces.empty());
}

// An IPv6 record does not name its port, so the index is the only link between the lists: record 0
// belongs to eth0 and record 1 to eth1. Sorting or filtering either list before pairing would
// attach addresses to the wrong port.
TEST(NetworkDecoderTest, Ipv6EntriesPairByPosition) {
    const NetworkInfo info = CreateNetworkInfo(Ports({Struct(Ipv4("eth0")), Struct(Ipv4("eth1"))},
                                                     {Ipv6("fe80::1", 64), Ipv6("fe80::2", -1)}));
    ASSERT_EQ(info.interfaces.size(), 2u);
    EXPECT_TRUE(info.interfaces[0].ipv6Info.enabled);
    EXPECT_EQ(info.interfaces[0].ipv6Info.ipv6, "fe80::1");
    EXPECT_EQ(info.interfaces[0].ipv6Info.prefixLength, 64u);
    EXPECT_EQ(info.interfaces[1].ipv6Info.ipv6, "fe80::2");
    // The wire value -1 wraps modulo 2^32 when stored as unsigned: 4294967296 - 1 = 4294967295. It
    // is not rejected.
    EXPECT_EQ(info.interfaces[1].ipv6Info.prefixLength, 4294967295u);

    const std::string different = "The length of Ipv4 list and ipv6 list is different.";
    // Two IPv4 ports against one IPv6 record cannot be paired, so the whole reply is refused
    // rather than decoded in part.
    EXPECT_EQ(
        ErrorOf<Exception>([] {
            CreateNetworkInfo(Ports({Struct(Ipv4("eth0")), Struct(Ipv4("eth1"))}, {Ipv6("a", 1)}));
        }),
        different);
    // The exemption from the length check holds for an empty IPv6 list only; no IPv4 ports against
    // one IPv6 record still fails.
    EXPECT_EQ(ErrorOf<Exception>([] { CreateNetworkInfo(Ports({}, {Ipv6("a", 1)})); }), different);
    // The lengths agree here, one and one, so decoding gets as far as the empty IPv6 record and
    // fails on its missing key.
    EXPECT_EQ(
        ErrorOf<Exception>([] { CreateNetworkInfo(Ports({Struct(Ipv4("e"))}, {Struct({})})); }),
        "Cannot find \"enabled\" in the map.");
}

// The two flags follow different rules. The status text is parsed as an integer and any of the
// tested non-zero numbers means true, while isManagePort is compared as a whole with "1".
TEST(NetworkDecoderTest, StatusIsANumberAndManagePortExactlyOne) {
    // Decodes a reply with a single port in which one member has been replaced. The local info is
    // not const, so that its port can be moved out before it is destroyed.
    const auto portWith = [](const std::string& key, const std::string& text) {
        NetworkInfo info = CreateNetworkInfo(Ports({Struct(With(Ipv4("e"), key, Str(text)))}, {}));
        return std::move(info.interfaces.at(0));
    };
    // For " 0x" the parser skips the blank, reads 0 and stops at the x, so the result is false and
    // not an error.
    const std::vector<std::pair<std::string, bool>> statuses = {
        {"0", false}, {"2", true}, {"-1", true}, {" 0x", false}};
    for (const auto& [text, expected] : statuses) {
        EXPECT_EQ(portWith("status", text).status, expected) << '"' << text << '"';
    }
    // Text that is no number, or is too large, surfaces as a standard library exception and not as
    // the library's own Exception. The value 2147483648 is one above the largest 32-bit int.
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] { portWith("status", ""); }),
              "invalid stoi argument");
    EXPECT_EQ(ErrorOf<std::out_of_range>([&] { portWith("status", "2147483648"); }),
              "stoi argument out of range");

    // "01" would be 1 if it were parsed and "1 " would be if it were trimmed; both are false, so
    // neither happens.
    const std::vector<std::pair<std::string, bool>> managePorts = {
        {"1", true}, {"01", false}, {"true", false}, {"", false}, {"1 ", false}};
    for (const auto& [text, expected] : managePorts) {
        EXPECT_EQ(portWith("isManagePort", text).isManagePort, expected) << '"' << text << '"';
    }
}

// The flags carry no interface names. Flag i refers to entry i of the reply's interfaceList.
Value Service(const std::string& name, const Values& enabled) {
    return Struct({{"name", Str(name)}, {"interfaceEnableList", Array(enabled)}});
}

// A duplicate never overwrites an earlier entry. The interfaces are eth0, eth1, eth0, so the http
// flags false, true, true give eth0 = false from index 0, and the true at index 2 is dropped. The
// second ssh record, all false, likewise leaves the first one as it was.
TEST(ServiceBindingDecoderTest, FirstInterfaceAndFirstServiceWin) {
    const ServiceBindingInfo info = CreateServiceBindingInfo(
        MapOf({{"enableServBind", Bool(true)},
               {"interfaceList", Array({Str("eth0"), Str("eth1"), Str("eth0")})},
               {"serviceList", Array({Service("ssh", {Bool(true), Bool(false), Bool(false)}),
                                      Service("http", {Bool(false), Bool(true), Bool(true)}),
                                      Service("ssh", {Bool(false), Bool(false), Bool(false)})})}}));
    EXPECT_TRUE(info.enableServBind);
    using Flags = std::map<std::string, bool>;
    // Comparing the whole maps also shows that no further service or interface has been added.
    EXPECT_EQ(info.serviceList,
              (std::map<std::string, Flags>{{"http", Flags{{"eth0", false}, {"eth1", true}}},
                                            {"ssh", Flags{{"eth0", true}, {"eth1", false}}}}));
}

// The flag count is checked against the interfaces for a service record, so two interfaces with no
// services pass, while one flag against two interfaces fails.
TEST(ServiceBindingDecoderTest, LengthsMustAgreeOnlyWhenThereAreServices) {
    const auto decode = [](const Values& services) {
        return CreateServiceBindingInfo(MapOf({{"enableServBind", Bool(false)},
                                               {"interfaceList", Array({Str("eth0"), Str("eth1")})},
                                               {"serviceList", Array(services)}}));
    };
    EXPECT_TRUE(decode({}).serviceList.empty());
    EXPECT_EQ(ErrorOf<Exception>([&] { decode({Service("ssh", {Bool(true)})}); }),
              "Inconsistent length of the two interface list");
    // This reply lacks serviceList as well; the message shows that interfaceList is looked up
    // first.
    EXPECT_EQ(ErrorOf<Exception>([] {
                  CreateServiceBindingInfo(MapOf({{"enableServBind", Bool(false)}}));
              }),
              "Cannot find \"interfaceList\" in the map.");
}

// A complete reply with the three support flags off. The counts are integers but the sizes are
// decimal text, and maxVolSize is empty to exercise that case. There is no minPoolSize or
// maxCacheVolNum among the keys.
Members Limits() {
    return {{"isFlexibleVolumeSupport", Bool(false)},
            {"isSambaA4Support", Bool(false)},
            {"isSnapshotSupport", Bool(false)},
            {"maxPoolNum", Int(4)},
            {"maxPoolSize", Str("1000")},
            {"maxVolNum", Int(8)},
            {"maxVolSize", Str("")},
            {"minVolSize", Str("10")},
            {"maxCacheVolSize", Str("300")},
            {"minCacheVolSize", Str("3")}};
}

// Before decoding, a pool count is -1, the upper size bounds are the largest 64-bit value and the
// lower bound is 0. A key that the reply does not report leaves its field at such a value.
TEST(ModelLimitDecoderTest, ReadsLimitsAndKeepsTheUnreportedInitialValues) {
    const ModelLimit initial;
    EXPECT_EQ(initial.maxPoolNum, -1);
    EXPECT_EQ(initial.maxPoolSize, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(initial.maxVolSize, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(initial.maxCacheVolSize, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(initial.minVolSize, 0u);

    const ModelLimit limit = CreateModelLimit(MapOf(Limits()));
    EXPECT_TRUE(limit.features.empty());
    EXPECT_EQ(limit.maxPoolNum, 4);
    EXPECT_EQ(limit.maxPoolSize, 1000u);
    // The reply has no such key, and the same goes for maxCacheVolNum below, so both fields show
    // what an undecoded field holds.
    EXPECT_EQ(limit.minPoolSize, 0u);
    EXPECT_EQ(limit.maxVolNum, 8);
    // The initial maximum has been replaced by 0 here, so an empty text is not treated like an
    // absent key.
    EXPECT_EQ(limit.maxVolSize, 0u);  // empty text
    EXPECT_EQ(limit.minVolSize, 10u);
    EXPECT_EQ(limit.maxCacheVolNum, -1);
    EXPECT_EQ(limit.maxCacheVolSize, 300u);
    EXPECT_EQ(limit.minCacheVolSize, 3u);
}

TEST(ModelLimitDecoderTest, EachSupportFlagAddsItsFeature) {
    // Switches on one flag while the other two stay false. Comparing with a set of one element
    // therefore also shows that the flag adds no other feature.
    const auto featuresOf = [](const std::string& key) {
        return CreateModelLimit(MapOf(With(Limits(), key, Bool(true)))).features;
    };
    using Features = std::set<ModelFeature>;
    EXPECT_EQ(featuresOf("isFlexibleVolumeSupport"), Features{ModelFeature::FlexibleVolume});
    EXPECT_EQ(featuresOf("isSambaA4Support"), Features{ModelFeature::SambaA4});
    EXPECT_EQ(featuresOf("isSnapshotSupport"), Features{ModelFeature::Snapshot});
    // A key that the decoder reads is required; leaving it out fails the reply instead of keeping
    // the initial value.
    EXPECT_EQ(
        ErrorOf<Exception>([] { CreateModelLimit(MapOf(Without(Limits(), "minCacheVolSize"))); }),
        "Cannot find \"minCacheVolSize\" in the map.");
}

// The controllers key is present with an empty list, because a reply without it is refused.
Members System(const std::string& modelName, const std::string& internalName) {
    return {{"serialNumber", Str("S123")},
            {"modelName", Str(modelName)},
            {"internalModelName", Str(internalName)},
            {"controllers", Array({})}};
}

// Case does not matter and only the last letter counts: "sca" and "Ba" both give controller A.
// "SC-C" and the empty name give NoController but still take their place, so the result has as
// many entries as the list, in the same order.
TEST(SystemDecoderTest, ControllersAreClassifiedByTheirLastLetter) {
    const Values names = {Struct({{"name", Str("sca")}}), Struct({{"name", Str("Controller B")}}),
                          Struct({{"name", Str("SC-C")}}), Struct({{"name", Str("")}}),
                          Struct({{"name", Str("Ba")}})};
    const SystemInfo info =
        CreateSystemInfo(MapOf(With(System("ZN-1", ""), "controllers", Array(names))));
    EXPECT_EQ(info.serialNumber, "S123");
    EXPECT_EQ(info.modelName, "ZN-1");
    EXPECT_EQ(info.controllers,
              (std::vector<ControllerId>{ControllerId::ControllerA, ControllerId::ControllerB,
                                         ControllerId::NoController, ControllerId::NoController,
                                         ControllerId::ControllerA}));
}

// These replies have no controllers key, so an error about the name shows that the name is checked
// first. The well-formed "AB-1" at the end gets past that check and fails on the missing key.
TEST(SystemDecoderTest, IllFormedModelNamesFailBeforeTheControllers) {
    // "ZNA" and "AB-" have no digit, "1AB-2" starts with one, "aB-1" has a lower-case letter, and
    // "AB-1\n" shows that the whole text must match. The loop variable is a std::string because
    // the expected message is built by concatenation.
    for (const std::string name : {"ZNA", "AB-", "1AB-2", "", "aB-1", "AB-1\n"}) {
        const Members reply = Without(System(name, "ZN"), "controllers");
        EXPECT_EQ(ErrorOf<Exception>([&] { CreateSystemInfo(MapOf(reply)); }),
                  "The model name '" + name + "' is ill-formed.");
    }
    EXPECT_EQ(ErrorOf<Exception>(
                  [] { CreateSystemInfo(MapOf(Without(System("AB-1", ""), "controllers"))); }),
              "Cannot find \"controllers\" in the map.");
}

// The code is the run of letters that opens the model name. ZN is Listed whatever the internal
// name is. ZNA and ZNE are Listed only if the internal name contains "ZN", case-sensitively:
// "aZNb" does, "zn" and "Z N" do not. The other codes stay Unlisted even with that internal name,
// and "ZNAE" shows that the code is compared as a whole.
TEST(SystemDecoderTest, ModelTypeByFamilyCode) {
    struct Case {
        const char* modelName;
        const char* internalName;
        ModelType expected;
    };
    const std::vector<Case> cases = {
        {"ZN-100", "", ModelType::Listed},    {"ZN10", "x", ModelType::Listed},
        {"ZNA-1", "aZNb", ModelType::Listed}, {"ZNE 2", "ZN", ModelType::Listed},
        {"ZNA-1", "zn", ModelType::Unlisted}, {"ZNE-1", "Z N", ModelType::Unlisted},
        {"ZNX-1", "ZN", ModelType::Unlisted}, {"AB-1", "ZN", ModelType::Unlisted},
        {"Z-1", "ZN", ModelType::Unlisted},   {"ZNAE-1", "ZN", ModelType::Unlisted},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateSystemInfo(MapOf(System(c.modelName, c.internalName))).modelType,
                  c.expected)
            << c.modelName << " / " << c.internalName;
    }
}

TEST(DeviceDecoderTest, DisksAndRaidGroupsOfTheEnclosure) {
    // The capacity is empty text, which must not stop the disk from being decoded.
    const Members disk = {
        {"hdStatus", Int(-5)},     {"isCreatable", Bool(false)}, {"hdGlobalSpare", Bool(true)},
        {"hdIfssd", Bool(false)},  {"pdType", Str("SAS")},       {"hdNo", Str("0:2")},
        {"hdRevision", Str("R1")}, {"capacityBytes", Str("")},   {"hdRpm", Int(10000)}};
    const Members raid = {{"raidId", Int(3)}, {"raidLevel", Int(1)}};
    const DeviceInfo device =
        CreateDeviceInfo(MapOf({{"enclosure", Struct({{"diskList", Array({Struct(disk)})},
                                                      {"raidList", Array({Struct(raid)})}})}}));
    ASSERT_EQ(device.diskList.size(), 1u);
    // The negative code -5 has an enumerator of its own and is not folded into a general unknown
    // state.
    EXPECT_EQ(device.diskList[0].hdStatus, DiskStatus::UnknownMinus5);
    EXPECT_EQ(device.diskList[0].hdNo, "0:2");
    ASSERT_EQ(device.raidList.size(), 1u);
    EXPECT_EQ(device.raidList[0].raidId, 3u);
    EXPECT_EQ(device.raidList[0].raidLevel, 1);

    // An empty list is acceptable but an absent one is not: raidList is there with no elements,
    // and the missing diskList fails the reply.
    EXPECT_EQ(ErrorOf<Exception>([] {
                  CreateDeviceInfo(MapOf({{"enclosure", Struct({{"raidList", Array({})}})}}));
              }),
              "Cannot find \"diskList\" in the map.");
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
