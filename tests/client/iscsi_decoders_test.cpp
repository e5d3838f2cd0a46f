// Decoding of the iSCSI portal, targets and the whole iSCSI configuration.

#include "xmlrpc/iscsi_decoders.h"

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/exception.h>

#include "decoder_builders.h"

namespace zarn::norvo::xmlrpc {
namespace {

using namespace test;
using Iqns = std::map<ControllerId, std::string>;

// Checks how iSCSI replies become structs: the portal, single targets, and the whole configuration
// that holds both along with the LUNs. Target and Portal supply complete members, from which each
// test removes or replaces keys. The owner of a target steers much of the decoding, because it
// decides under which controller each IQN is filed and whether the second IQN is needed at all.
// CreateIscsiInfo then runs these decoders over the lists of one reply, so their errors surface
// through it unchanged.
constexpr ControllerId kA = ControllerId::ControllerA;
constexpr ControllerId kB = ControllerId::ControllerB;
constexpr ControllerId kNone = ControllerId::NoController;

// A target owned by controller A, with every key a target can carry.
Members Target() {
    // LUN numbers are sent as texts, not integers, and the access list is out of alphabetical
    // order on purpose, so that a decoder that sorts it would be caught.
    return {{"targetOwner", Str("SCA")},
            {"targetIndex", Int(4)},
            {"targetName", Str("t4")},
            {"targetStatus", Int(1)},
            {"targetIqn", Str("iqn.a")},
            {"targetIqn_scb", Str("iqn.b")},
            {"mappedLunIDList", Array({Str("3"), Str("17")})},
            {"targetAclList", Array({Str("iqn.i2"), Str("iqn.i1")})}};
}

// The match is on the whole text: lower case, a trailing space or an extra letter all give
// NoController. The way back is therefore lossy, as "sca" is read as NoController and written as
// an empty text. A value with no text of its own, such as 7, is also written as empty.
TEST(ControllerTextTest, OnlyTheExactUpperCaseTextsNameAController) {
    const std::vector<std::pair<std::string, ControllerId>> cases = {
        {"SCA", kA}, {"SCB", kB}, {"sca", kNone}, {"", kNone}, {"SCA ", kNone}, {"SCAB", kNone}};
    for (const auto& [text, owner] : cases) {
        EXPECT_EQ(ControllerFromText(text), owner) << '"' << text << '"';
    }
    EXPECT_EQ(ControllerToText(kA), "SCA");
    EXPECT_EQ(ControllerToText(kB), "SCB");
    EXPECT_EQ(ControllerToText(kNone), "");
    EXPECT_EQ(ControllerToText(static_cast<ControllerId>(7)), "");
}

// "3" and "17" become numbers, and the access list stays i2 before i1, as received.
TEST(TargetDecoderTest, ReadsEveryFieldInReplyOrder) {
    const TargetInfo target = CreateTargetInfo(MapOf(Target()));
    EXPECT_EQ(target.targetIndex, 4u);
    EXPECT_EQ(target.targetName, "t4");
    EXPECT_EQ(target.targetStatus, 1);
    EXPECT_EQ(target.targetOwner, kA);
    EXPECT_EQ(target.targetIqn, (Iqns{{kA, "iqn.a"}, {kB, "iqn.b"}}));
    EXPECT_EQ(target.mappedLunIDList, (std::vector<uint32_t>{3, 17}));
    EXPECT_EQ(target.targetAclList, (std::vector<std::string>{"iqn.i2", "iqn.i1"}));
}

// The owner field only labels the row in failure messages; the owner that gets decoded is inside
// target.
struct IqnCase {
    const char* owner;
    Members target;
    ControllerId expectedOwner;
    Iqns expectedIqns;
};

// For an owned target the first IQN belongs to controller A and targetIqn_scb to controller B,
// whichever of them is the owner: the SCB row still has iqn.a under A. An empty second IQN gets no
// entry. An unowned target has a single entry, its first IQN under NoController.
TEST(TargetDecoderTest, IqnMapFollowsTheOwner) {
    const std::vector<IqnCase> cases = {
        {"SCB", With(Target(), "targetOwner", Str("SCB")), kB, {{kA, "iqn.a"}, {kB, "iqn.b"}}},
        {"SCA, empty second IQN", With(Target(), "targetIqn_scb", Str("")), kA, {{kA, "iqn.a"}}},
        // An unowned target needs no second IQN.
        {"sca",
         Without(With(Target(), "targetOwner", Str("sca")), "targetIqn_scb"),
         kNone,
         {{kNone, "iqn.a"}}},
        {"empty",
         Without(With(Target(), "targetOwner", Str("")), "targetIqn_scb"),
         kNone,
         {{kNone, "iqn.a"}}},
    };
    for (const IqnCase& c : cases) {
        const TargetInfo target = CreateTargetInfo(MapOf(c.target));
        EXPECT_EQ(target.targetOwner, c.expectedOwner) << c.owner;
        EXPECT_EQ(target.targetIqn, c.expectedIqns) << c.owner;
    }
}

TEST(TargetDecoderTest, GivenOwnerWinsOverTheReply) {
    // The reply has no owner here, so the second argument supplies it, and the IQNs are filed just
    // as if the reply had said SCB.
    const TargetInfo target = CreateTargetInfo(MapOf(Without(Target(), "targetOwner")), kB);
    EXPECT_EQ(target.targetOwner, kB);
    EXPECT_EQ(target.targetIqn, (Iqns{{kA, "iqn.a"}, {kB, "iqn.b"}}));
    // The reply still says SCA, yet the argument wins. NoController passed explicitly counts as a
    // given owner, which differs from passing none; that is why the missing second IQN is no
    // error.
    const TargetInfo unowned = CreateTargetInfo(MapOf(Without(Target(), "targetIqn_scb")), kNone);
    EXPECT_EQ(unowned.targetIqn, (Iqns{{kNone, "iqn.a"}}));
}

TEST(TargetDecoderTest, RequiredKeysAndTheMissingOwner) {
    // With neither a key nor an argument the owner is unknown, and this is reported as a wrong use
    // of the function, not as a missing key.
    EXPECT_EQ(ErrorOf<Exception>([] { CreateTargetInfo(MapOf(Without(Target(), "targetOwner"))); }),
              "Invalid usage: zarn::norvo::xmlrpc::CreateTargetInfo");
    // The owner is SCA here, so the second IQN must be present, although it may be empty.
    EXPECT_EQ(
        ErrorOf<Exception>([] { CreateTargetInfo(MapOf(Without(Target(), "targetIqn_scb"))); }),
        "Cannot find \"targetIqn_scb\" in the map.");
    EXPECT_EQ(
        ErrorOf<Exception>([] { CreateTargetInfo(MapOf(Without(Target(), "targetAclList"))); }),
        "Cannot find \"targetAclList\" in the map.");
    // The access list may be empty but not absent.
    EXPECT_TRUE(
        CreateTargetInfo(MapOf(With(Target(), "targetAclList", Array({})))).targetAclList.empty());
    // The index keeps its bits.
    EXPECT_EQ(CreateTargetInfo(MapOf(With(Target(), "targetIndex", Int(-1)))).targetIndex,
              4294967295u);
}

TEST(TargetDecoderTest, MappedLunNumbers) {
    // Unlike the access list, the list of LUNs may be missing altogether and then decodes as
    // empty.
    EXPECT_TRUE(
        CreateTargetInfo(MapOf(Without(Target(), "mappedLunIDList"))).mappedLunIDList.empty());
    const auto lunsOf = [](const std::vector<Value>& texts) {
        return CreateTargetInfo(MapOf(With(Target(), "mappedLunIDList", Array(texts))))
            .mappedLunIDList;
    };
    // Parsing skips leading blanks, accepts a plus sign and stops at the first character that is
    // not a digit, so "+8x" gives 8. 4294967295 is the largest number that fits.
    EXPECT_EQ(lunsOf({Str(" 4294967295"), Str("+8x")}), (std::vector<uint32_t>{4294967295u, 8}));
    // One bad element fails the whole target; the valid "3" before it is not returned.
    EXPECT_EQ(ErrorOf<std::invalid_argument>([&] {
                  lunsOf({Str("3"), Str("")});
              }),
              "invalid stoul argument");
    // 4294967296 is 2^32, one more than fits. Where unsigned long has 64 bits, std::stoul alone
    // would accept it, so the 32-bit bound has to be checked separately.
    EXPECT_EQ(ErrorOf<std::out_of_range>([&] { lunsOf({Str("4294967296")}); }),
              "stoul argument out of range");
    // The name in the message is empty because an element of an array has no key.
    EXPECT_EQ(
        ErrorOf<Exception>([&] { lunsOf({Int(3)}); }).rfind("Conversion error: name=, what=", 0),
        0u);
}

// Both services are switched on, so the port and the iSNS address are required until a test turns
// the switches off.
Members Portal() {
    return {{"bServiceEnable", Bool(true)},    {"bISNSEnable", Bool(true)},
            {"servicePort", Int(3260)},        {"ISNSIP", Str("192.0.2.9")},
            {"targetIQNPrefix", Str("iqn.p")}, {"targetIQNPostfix", Str("post")}};
}

TEST(PortalDecoderTest, PortAndIsnsAddressOnlyWhenSwitchedOn) {
    const IscsiPortalInfo on = CreateIscsiPortalInfo(MapOf(Portal()));
    EXPECT_EQ(on.servicePort, 3260u);
    EXPECT_EQ(on.ISNSIP, "192.0.2.9");
    EXPECT_EQ(on.targetIQNPrefix, "iqn.p");
    EXPECT_EQ(on.targetIQNPostfix, "post");

    // Each switch guards its own key, so both keys are removed and both switches turned off. The
    // fields then hold 0 and an empty text, and no error is raised.
    Members offMembers = Without(Without(Portal(), "servicePort"), "ISNSIP");
    offMembers = With(With(offMembers, "bServiceEnable", Bool(false)), "bISNSEnable", Bool(false));
    const IscsiPortalInfo off = CreateIscsiPortalInfo(MapOf(offMembers));
    EXPECT_FALSE(off.bServiceEnable);
    EXPECT_EQ(off.servicePort, 0u);
    EXPECT_EQ(off.ISNSIP, "");

    // With the switch on, the key it guards becomes mandatory; both pairs are tried.
    EXPECT_EQ(
        ErrorOf<Exception>([] { CreateIscsiPortalInfo(MapOf(Without(Portal(), "servicePort"))); }),
        "Cannot find \"servicePort\" in the map.");
    EXPECT_EQ(ErrorOf<Exception>([] { CreateIscsiPortalInfo(MapOf(Without(Portal(), "ISNSIP"))); }),
              "Cannot find \"ISNSIP\" in the map.");
}

TEST(IscsiInfoDecoderTest, TargetsInReplyOrderAndTheOwnerRequired) {
    // Index 9 is placed before index 4, so sorting by index would show.
    const Members reply = {{"iscsiPortal", Struct(Portal())},
                           {"lunListInfo", Array({})},
                           {"targetListInfo", Array({Struct(With(Target(), "targetIndex", Int(9))),
                                                     Struct(Target())})}};
    const IscsiInfo info = CreateIscsiInfo(MapOf(reply));
    EXPECT_EQ(info.iscsiPortal.servicePort, 3260u);
    EXPECT_TRUE(info.lunListInfo.empty());
    ASSERT_EQ(info.targetListInfo.size(), 2u);
    EXPECT_EQ(info.targetListInfo[0].targetIndex, 9u);
    EXPECT_EQ(info.targetListInfo[1].targetIndex, 4u);

    // The configuration has no owner to pass down, so a target without one fails here with the
    // message of CreateTargetInfo, and the whole reply with it.
    const Members unowned =
        With(reply, "targetListInfo", Array({Struct(Without(Target(), "targetOwner"))}));
    EXPECT_EQ(ErrorOf<Exception>([&] { CreateIscsiInfo(MapOf(unowned)); }),
              "Invalid usage: zarn::norvo::xmlrpc::CreateTargetInfo");
    // The list of LUNs may be empty, as above, but its key has to be there.
    EXPECT_EQ(ErrorOf<Exception>([&] { CreateIscsiInfo(MapOf(Without(reply, "lunListInfo"))); }),
              "Cannot find \"lunListInfo\" in the map.");
}

TEST(IscsiInfoDecoderTest, LunsThroughTheLunDecoder) {
    // Capacity and block size are texts, like the disk capacity elsewhere, while progress is a
    // double.
    const Members lun = {{"lunStatus", Int(3)},
                         {"lunIndex", Int(5)},
                         {"lunName", Str("l5")},
                         {"lunNaa", Str("naa")},
                         {"lunCapacity", Str("1024")},
                         {"lunPath", Str("")},
                         {"lunType", Int(0)},
                         {"isThinProvision", Bool(true)},
                         {"poolID", Str("p1")},
                         {"progress", Value::Double(1.0)},
                         {"encryptionEnabled", Bool(false)},
                         {"isLocked", Bool(false)},
                         {"blockSize", Str("512")},
                         {"Owner", Int(0)},
                         {"lunTargetList", Array({Int(4)})}};
    // The LUN refers to target 4 but the reply lists no targets. The two lists are not checked
    // against each other, so this decodes without an error.
    const IscsiInfo info = CreateIscsiInfo(MapOf({{"iscsiPortal", Struct(Portal())},
                                                  {"lunListInfo", Array({Struct(lun)})},
                                                  {"targetListInfo", Array({})}}));
    ASSERT_EQ(info.lunListInfo.size(), 1u);
    EXPECT_EQ(info.lunListInfo[0].lunIndex, 5u);
    EXPECT_EQ(info.lunListInfo[0].lunName, "l5");
    EXPECT_TRUE(info.targetListInfo.empty());
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
