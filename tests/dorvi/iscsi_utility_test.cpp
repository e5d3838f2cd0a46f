// The iSCSI helpers over hand-built records: IQN pairs by owner, the default
// initiator IQN, target selections (pointing into the caller's record),
// initiator sets and the three alias forms.

#include <dorvi/exception.h>
#include <dorvi/iscsi_utility.h>
#include <norvo/norvo_interface.h>

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "CmpiData.h"
#include "CmpiObjectPath.h"
#include "CmpiStatus.h"
#include "CmpiString.h"

namespace {

using zarn::norvo::ControllerId;
using zarn::norvo::IscsiInfo;
using zarn::norvo::TargetInfo;
namespace util = zarn::dorvi::util;

constexpr ControllerId kNone = ControllerId::NoController;
constexpr ControllerId kA = ControllerId::ControllerA;
constexpr ControllerId kB = ControllerId::ControllerB;

// Holds two colons, so a result shows whether the text was cut at the first or at the last one.
const char* const kPrefix = "iqn.2004-04.com.zarn:zn-870:";
// What kPrefix must give: its text before the first colon, "iqn.2004-04.com.zarn", followed by
// ":all:iscsi.default.ffffff".
const char* const kDefault = "iqn.2004-04.com.zarn:all:iscsi.default.ffffff";

// A client that fails every operation: the helpers must never consult it.
class UnusedNorvo : public zarn::norvo::Norvo {
  public:
    using Norvo::Norvo;
    void Init() override { Fail(); }
    void Release() override { Fail(); }
    // The bodies with a return type need no return statement because Fail is declared
    // [[noreturn]].
    zarn::norvo::DiskHealth GetDiskHealth(const std::string&) override { Fail(); }
    zarn::norvo::DriveInfo GetDriveInfo(const std::string&) override { Fail(); }
    uint32_t CreateLun(const zarn::norvo::LunInfo&) override { Fail(); }
    zarn::norvo::LunInfo GetLunInfo(uint32_t) override { Fail(); }
    std::vector<zarn::norvo::LunInfo> GetLunList() override { Fail(); }
    void EditIscsiLunCapacity(const zarn::norvo::LunInfo&) override { Fail(); }
    void EditIscsiLunStatus(int32_t, int32_t, bool) override { Fail(); }
    void DeleteIscsiLun(int32_t) override { Fail(); }
    void MapLunToTarget(int32_t, int32_t) override { Fail(); }
    void UnmapLunFromTarget(int32_t, int32_t) override { Fail(); }
    zarn::norvo::NetworkInfo GetNetworkInfo() override { Fail(); }
    zarn::norvo::ServiceBindingInfo GetServiceBinding() override { Fail(); }
    std::string CreatePool(const std::vector<std::string>&, const std::string&) override { Fail(); }
    void RemovePool(const std::string&) override { Fail(); }
    zarn::norvo::PoolInfo GetPoolInfo(const std::string&) override { Fail(); }
    TargetInfo CreateTarget(const std::string&, ControllerId, bool) override { Fail(); }
    void AddTargetInitByIqnWithAlias(const std::string&, const std::string&,
                                     const std::string&) override {
        Fail();
    }
    void DeleteIscsiAcl(const std::string&, const std::string&) override { Fail(); }
    std::vector<zarn::norvo::VolumeInfo> GetVolsInfo() override { Fail(); }
    IscsiInfo GetIscsiAllInfo() override { Fail(); }
    zarn::norvo::ModelLimit GetModelLimit() override { Fail(); }
    zarn::norvo::SystemInfo GetSystemInfo() override { Fail(); }
    zarn::norvo::DeviceInfo GetDeviceInfo() override { Fail(); }
    zarn::norvo::Enclosure GetEnclosure() override { Fail(); }

  private:
    // A std::logic_error is not among the types the tests of GetInitiatorIqnSet catch, so any use
    // of the client ends the test as a failure.
    [[noreturn]] static void Fail() { throw std::logic_error("the client was consulted"); }
};

// Sets just the four fields the tests vary. The owner and the map are independent, so a test can
// build a target whose owner has no IQN in the map.
TargetInfo Target(uint32_t index, ControllerId owner, std::map<ControllerId, std::string> iqns,
                  std::vector<std::string> acl = {}) {
    TargetInfo target;
    target.targetIndex = index;
    target.targetOwner = owner;
    target.targetIqn = std::move(iqns);
    target.targetAclList = std::move(acl);
    return target;
}

// An IscsiInfo with the given prefix whose targets have the given indexes and
// access lists.
IscsiInfo Info(const std::string& prefix,
               std::initializer_list<std::pair<uint32_t, std::vector<std::string>>> targets) {
    IscsiInfo info;
    info.iscsiPortal.targetIQNPrefix = prefix;
    for (const auto& [index, acl] : targets) {
        // Targets keep the order of the arguments, and repeated indexes are kept as well. The
        // tests rely on this when they name an expected target by its position in the list. Each
        // target is owned by ControllerA with one IQN, such as "iqn.t:10" for index 10.
        info.targetListInfo.push_back(
            Target(index, kA, {{kA, "iqn.t:" + std::to_string(index)}}, acl));
    }
    return info;
}

// The message of the exception of type E that f throws, or "<none>".
template <typename E, typename F>
std::string ThrownMessage(F f) {
    // Only E and types derived from it are caught. Another type leaves the function and fails the
    // test, so a match proves both the type and the message.
    try {
        f();
    } catch (const E& e) {
        return e.what();
    }
    // Differs from every message expected below, so a call that throws nothing cannot pass.
    return "<none>";
}

// --- GetTargetIqns and the target form of GetInitiatorIqnAlias ---

TEST(GetTargetIqnsTest, PairByOwnerAndMap) {
    struct Row {
        ControllerId owner;
        std::map<ControllerId, std::string> iqns;
        std::string first;
        std::string second;
    };
    // With two entries the pair is ControllerA then ControllerB, whoever the owner is: the first
    // row is owned by B and still starts with "iqn.x:a". With one entry the owner's IQN comes
    // first and the second text is empty.
    const std::vector<Row> rows = {
        {kB, {{kA, "iqn.x:a"}, {kB, "iqn.x:b"}}, "iqn.x:a", "iqn.x:b"},  // controller order
        {kA, {{kA, "iqn.x:a"}, {kB, "iqn.x:b"}}, "iqn.x:a", "iqn.x:b"},
        {kNone, {{kNone, "iqn.x:only"}}, "iqn.x:only", ""},
        {kA, {{kA, "iqn.x:a"}}, "iqn.x:a", ""},
    };
    for (const Row& row : rows) {
        const auto iqns = util::GetTargetIqns(Target(1, row.owner, row.iqns));
        EXPECT_EQ(iqns[0], row.first);
        EXPECT_EQ(iqns[1], row.second);
    }
}

TEST(GetTargetIqnsTest, MissingKeyIsOutOfRange) {
    struct Row {
        ControllerId owner;
        std::map<ControllerId, std::string> iqns;
    };
    // A missing key is never replaced by another entry or by "". In the last row the owner's own
    // key is present, but a map of two entries must hold both ControllerA and ControllerB, so it
    // fails too.
    const std::vector<Row> rows = {
        {kB, {{kA, "iqn.x:a"}}},                      // owner's key absent
        {kNone, {{kA, "iqn.x:a"}}},                   // owner's key absent
        {kA, {}},                                     // nothing at all
        {kA, {{kNone, "iqn.x:n"}, {kA, "iqn.x:a"}}},  // two entries, no ControllerB
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        const TargetInfo target = Target(1, rows[i].owner, rows[i].iqns);
        // The type and text are the same for each row, so the message does not tell which key was
        // absent.
        EXPECT_EQ(ThrownMessage<std::out_of_range>([&] { util::GetTargetIqns(target); }),
                  "invalid map<K, T> key")
            << "row " << i;
    }
}

TEST(GetInitiatorIqnAliasTest, TargetFormTakesTheOwnersIqn) {
    // Here the owner does choose the IQN, unlike in GetTargetIqns: the same map gives "tgt-a" or
    // "tgt-b". The alias is the part after the last colon.
    const std::map<ControllerId, std::string> both = {{kA, "iqn.x:tgt-a"}, {kB, "iqn.x:tgt-b"}};
    EXPECT_EQ(util::GetInitiatorIqnAlias(Target(1, kA, both)), "tgt-a");
    EXPECT_EQ(util::GetInitiatorIqnAlias(Target(1, kB, both)), "tgt-b");
    // Two colons: cutting at the first one would give "y:single".
    EXPECT_EQ(util::GetInitiatorIqnAlias(Target(1, kNone, {{kNone, "iqn.x:y:single"}})), "single");

    // The map has an IQN for ControllerA, but it does not stand in for the missing one of the
    // owner.
    const TargetInfo lacksOwner = Target(1, kB, {{kA, "iqn.x:tgt-a"}});
    EXPECT_EQ(ThrownMessage<std::out_of_range>([&] { util::GetInitiatorIqnAlias(lacksOwner); }),
              "invalid map<K, T> key");
}

// --- GetDefaultInitiatorIqn ---

TEST(GetDefaultInitiatorIqnTest, PrefixUpToFirstColon) {
    // The first colon may also be the first character: ":abc" has nothing before it, so the result
    // starts with ":all:". Text after that colon has no effect.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {kPrefix, kDefault},  // two colons: only the first counts
        {":abc", ":all:iscsi.default.ffffff"},
        {"iqn:", "iqn:all:iscsi.default.ffffff"},
    };
    for (const auto& [prefix, expected] : rows) {
        EXPECT_EQ(util::GetDefaultInitiatorIqn(Info(prefix, {})), expected) << prefix;
    }
}

TEST(GetDefaultInitiatorIqnTest, PrefixWithoutColonThrows) {
    // An empty prefix and one that is all text fail alike, because neither has a colon to cut at.
    // The message repeats the prefix.
    for (const std::string prefix : {"", "iqn.2004-04.com.zarn"}) {
        const IscsiInfo info = Info(prefix, {});
        EXPECT_EQ(
            ThrownMessage<zarn::dorvi::Exception>([&] { util::GetDefaultInitiatorIqn(info); }),
            "Invalid target iqn prefix: " + prefix);
    }
}

// --- GetExploitableTargets ---

TEST(GetExploitableTargetsTest, OnePointerPerForeignAclEntry) {
    // Traced by target: 10 has only the default entry and gives nothing, 11 has two other entries
    // and appears twice, 12 has an empty list and gives nothing, 13 appears once.
    const IscsiInfo info = Info(kPrefix, {
                                             {10, {kDefault}},
                                             {11, {"iqn.h:one", kDefault, "iqn.h:two"}},
                                             {12, {}},
                                             {13, {"iqn.h:three"}},
                                         });
    // The pointers lead into info.targetListInfo, so they are usable only while info lives and its
    // list is not reallocated. They are not const although info is, so writing through them here
    // would be undefined.
    const std::vector<TargetInfo*> targets = util::GetExploitableTargets(info);
    const auto& list = info.targetListInfo;
    const std::vector<const TargetInfo*> expected = {&list[1], &list[1], &list[3]};
    // Copied to pointers to const so that both vectors have one type. The comparison is of
    // addresses and order, which shows that no target was copied.
    EXPECT_EQ(std::vector<const TargetInfo*>(targets.begin(), targets.end()), expected);
}

TEST(GetExploitableTargetsTest, OnlyDefaultEntriesGiveNothing) {
    const IscsiInfo info = Info(kPrefix, {{1, {kDefault}}, {2, {kDefault, kDefault}}});
    EXPECT_TRUE(util::GetExploitableTargets(info).empty());
}

TEST(GetExploitableTargetsTest, ComparisonIsExact) {
    // One entry differs from the default in case, the other by a trailing blank. Neither is taken
    // for the default, so the single target is listed twice.
    const std::string upper = "IQN.2004-04.com.zarn:all:iscsi.default.ffffff";
    const IscsiInfo info = Info(kPrefix, {{1, {upper, std::string(kDefault) + " "}}});
    EXPECT_EQ(util::GetExploitableTargets(info).size(), 2u);
}

TEST(GetExploitableTargetsTest, BadPrefixThrows) {
    // The access list has an entry that would otherwise count, but the default IQN to compare it
    // with cannot be formed from this prefix.
    const IscsiInfo info = Info("no-colon", {{1, {"iqn.h:one"}}});
    EXPECT_THROW(util::GetExploitableTargets(info), zarn::dorvi::Exception);
}

// --- GetTargetMap and TargetListToTargetIdSet ---

TEST(GetTargetMapTest, FirstTargetOfANumberStaysAndKeysAreUnsigned) {
    // Index 7 occurs at positions 1 and 3, so four targets give three keys, and the later one must
    // not replace the earlier.
    const IscsiInfo info = Info(kPrefix, {{4294967295u, {}}, {7, {}}, {1, {}}, {7, {}}});
    const auto map = util::GetTargetMap(info);
    const auto& list = info.targetListInfo;
    ASSERT_EQ(map.size(), 3u);
    // The map is ordered by unsigned value. As a signed 32-bit number 4294967295 would be -1 and
    // would come first.
    EXPECT_EQ(map.begin()->first, 1u);
    EXPECT_EQ(map.rbegin()->first, 4294967295u);  // largest, not negative
    EXPECT_EQ(map.at(7), &list[1]);
    EXPECT_EQ(map.at(1), &list[2]);
    EXPECT_EQ(map.at(4294967295u), &list[0]);
}

TEST(GetTargetMapTest, PointersLetTheCallerChangeItsTargets) {
    IscsiInfo info = Info(kPrefix, {{3, {}}});
    // The map is a temporary and is gone after this statement, but the change remains because the
    // pointer leads to the target inside info.
    util::GetTargetMap(info).at(3)->targetName = "renamed";
    EXPECT_EQ(info.targetListInfo[0].targetName, "renamed");
}

TEST(TargetListToTargetIdSetTest, RepeatsCollapse) {
    const IscsiInfo info = Info(kPrefix, {{5, {}}, {2, {}}, {5, {}}});
    const auto& list = info.targetListInfo;
    // The casts are there to fit the parameter's pointer type. The objects are const, so nothing
    // may be written through these pointers.
    TargetInfo* a = const_cast<TargetInfo*>(&list[0]);
    TargetInfo* b = const_cast<TargetInfo*>(&list[1]);
    // A different object with the same index 5 as the first, so the test shows that numbers are
    // compared and not pointers.
    TargetInfo* sameNumber = const_cast<TargetInfo*>(&list[2]);

    EXPECT_EQ(util::TargetListToTargetIdSet({a, a}), (std::set<uint32_t>{5}));
    EXPECT_EQ(util::TargetListToTargetIdSet({a, b, sameNumber}), (std::set<uint32_t>{2, 5}));
    // An empty list is valid input and gives an empty set.
    EXPECT_TRUE(util::TargetListToTargetIdSet({}).empty());
}

// --- GetInitiatorIqnSet ---

class GetInitiatorIqnSetTest : public ::testing::Test {
  protected:
    // Passed to each call because the signature asks for a client. The answers must come from info
    // alone.
    UnusedNorvo client;
    // The entries are chosen to overlap: "iqn.h:a:host2" is in two targets, three different names
    // share the alias host1, one of them with no colon at all, and the default IQN stands both
    // among other entries and alone.
    const IscsiInfo info = Info(kPrefix, {
                                             {1, {"iqn.h:b:host1", kDefault, "iqn.h:a:host2"}},
                                             {2, {"iqn.h:a:host2", "host1", "iqn.h:c:host1"}},
                                             {3, {kDefault}},
                                         });
};

TEST_F(GetInitiatorIqnSetTest, EmptyAliasGivesEveryForeignEntryOnce) {
    // Of the five entries that are not the default, one is a repeat, which leaves four. An empty
    // alias means no filter, not a search for names whose alias is empty.
    const std::set<std::string> expected = {"host1", "iqn.h:a:host2", "iqn.h:b:host1",
                                            "iqn.h:c:host1"};
    EXPECT_EQ(util::GetInitiatorIqnSet(client, info, ""), expected);
}

TEST_F(GetInitiatorIqnSetTest, AliasMatchesTextAfterLastColon) {
    // "host1" has no colon, so the whole text is its alias and it matches along with the two
    // longer names.
    const std::set<std::string> host1 = {"host1", "iqn.h:b:host1", "iqn.h:c:host1"};
    EXPECT_EQ(util::GetInitiatorIqnSet(client, info, "host1"), host1);
    EXPECT_EQ(util::GetInitiatorIqnSet(client, info, "host2"),
              (std::set<std::string>{"iqn.h:a:host2"}));
    // An alias with a colon matches nothing, since the part after the last colon never holds one.
    // "iqn.h:b:host1" ends with this text, but its alias is just "host1".
    EXPECT_TRUE(util::GetInitiatorIqnSet(client, info, "b:host1").empty());
    // Case counts in the comparison.
    EXPECT_TRUE(util::GetInitiatorIqnSet(client, info, "HOST1").empty());
    // The default IQN stays out even when its alias is asked for.
    EXPECT_TRUE(util::GetInitiatorIqnSet(client, info, "iscsi.default.ffffff").empty());
}

TEST_F(GetInitiatorIqnSetTest, BadPrefixThrows) {
    // The default IQN is needed even when no alias is given, so a prefix without a colon fails
    // here too instead of returning the unfiltered names.
    const IscsiInfo bad = Info("", {{1, {"iqn.h:b:host1"}}});
    EXPECT_EQ(
        ThrownMessage<zarn::dorvi::Exception>([&] { util::GetInitiatorIqnSet(client, bad, ""); }),
        "Invalid target iqn prefix: ");
}

// --- GetInitiatorIqnAlias on texts and object paths ---

TEST(GetInitiatorIqnAliasTest, TextFormSplitsAtLastColon) {
    // Without a colon the whole text is the alias. With a colon at the end the alias is empty,
    // which is not an error.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"iqn.1991-05.com.host:a:b", "b"}, {"plain", "plain"}, {"iqn.x:", ""}, {"", ""}, {":", ""},
    };
    for (const auto& [iqn, alias] : rows) {
        EXPECT_EQ(util::GetInitiatorIqnAlias(iqn), alias) << iqn;
    }
}

// Takes any CmpiData, so a test can also store a number or a value without a type under the key.
CmpiObjectPath PathWithKey(const char* name, const CmpiData& value) {
    CmpiObjectPath path("root/zarn", "ZARN_SCSIProtocolEndpoint");
    path.setKey(name, value);
    return path;
}

TEST(GetInitiatorIqnAliasTest, PathFormSplitsAtFirstColon) {
    // The first row shows the difference from the text form: the same IQN gives "a:b" here and "b"
    // there. The two forms are therefore not interchangeable for names with more than one colon.
    const std::vector<std::pair<CmpiData, std::string>> rows = {
        {CmpiData("iqn.1991-05.com.host:a:b"), "a:b"},
        {CmpiData("plain"), "plain"},
        {CmpiData("iqn.x:"), ""},
        {CmpiData(""), ""},
        {CmpiData(CmpiString()), ""},  // null string
    };
    for (const auto& [value, alias] : rows) {
        EXPECT_EQ(util::GetInitiatorIqnAlias(PathWithKey("Name", value), "Name"), alias);
    }
}

// The binding's status crosses the library boundary unchanged.
TEST(GetInitiatorIqnAliasTest, PathFormPassesBindingStatus) {
    // An absent key and a key of the wrong type have different codes. The last row is a CmpiData
    // that was given no value: it is a type mismatch, whereas a null string reads as an empty
    // alias.
    const std::vector<std::pair<CmpiObjectPath, CMPIrc>> rows = {
        {PathWithKey("Other", CmpiData("iqn.x:y")), CMPI_RC_ERR_NOT_FOUND},
        {PathWithKey("Name", CmpiData(CMPIUint32{5})), CMPI_RC_ERR_TYPE_MISMATCH},
        {PathWithKey("Name", CmpiData()), CMPI_RC_ERR_TYPE_MISMATCH},
    };
    for (const auto& [path, rc] : rows) {
        try {
            util::GetInitiatorIqnAlias(path, "Name");
            // Does not end the test, so the remaining rows are still checked.
            ADD_FAILURE() << "no status thrown for rc " << rc;
        } catch (const CmpiStatus& status) {
            EXPECT_EQ(status.rc(), rc);
        }
    }
}

}  // namespace
