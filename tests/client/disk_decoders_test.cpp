// Decoding of disks, disk health, drive identity and the enclosure, with the
// completion of the pools' RAID entries.

#include "xmlrpc/disk_decoders.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/exception.h>

#include "decoder_builders.h"

namespace zarn::norvo::xmlrpc {
namespace {

using namespace test;
using Texts = std::vector<std::string>;

// Checks how replies about disks, their health, drive identity and the enclosure become structs,
// with each reply built in memory. Most tests start from a complete set of members, drop or
// replace one key, and compare the decoded field or the exact error text. The enclosure tests go a
// step further: Pool and Raid build the two lists of one reply, and CreateEnclosure must carry the
// disk lists of a RAID group over to the pool entry whose memberID equals the group's raidId. The
// groups themselves must come through that step unchanged.
Members Disk() {
    return {{"hdStatus", Int(0)},
            {"isCreatable", Bool(true)},
            {"hdGlobalSpare", Bool(false)},
            {"hdIfssd", Bool(true)},
            {"pdType", Str("SATA")},
            {"hdNo", Str("0:1")},
            {"hdRevision", Str("R2")},
            {"capacityBytes", Str("4000787030016")},
            {"hdRpm", Int(7200)}};
}

// The capacity arrives as text because 4000787030016 does not fit the 32-bit integer of XML-RPC;
// the decoder parses it into an unsigned number.
TEST(DiskDecoderTest, ReadsEveryField) {
    const DiskInfo disk = CreateDiskInfo(MapOf(Disk()));
    EXPECT_EQ(disk.hdStatus, DiskStatus::Ok);
    EXPECT_TRUE(disk.isCreatable);
    EXPECT_FALSE(disk.hdGlobalSpare);
    EXPECT_TRUE(disk.hdIfssd);
    EXPECT_EQ(disk.pdType, "SATA");
    EXPECT_EQ(disk.hdNo, "0:1");
    EXPECT_EQ(disk.hdRevision, "R2");
    EXPECT_EQ(disk.capacityBytes, 4000787030016u);
    EXPECT_EQ(disk.hdRpm, 7200u);
}

// A status code is carried over by number, not checked against a list: 3 comes out as 3. The speed
// is unsigned, so a received -1 wraps to 2^32 - 1 = 4294967295 and raises no error.
TEST(DiskDecoderTest, CodesStayAsReceived) {
    EXPECT_EQ(CreateDiskInfo(MapOf(With(Disk(), "hdStatus", Int(6)))).hdStatus,
              DiskStatus::Relocating);
    EXPECT_EQ(
        static_cast<int32_t>(CreateDiskInfo(MapOf(With(Disk(), "hdStatus", Int(3)))).hdStatus), 3);
    EXPECT_EQ(CreateDiskInfo(MapOf(With(Disk(), "hdRpm", Int(-1)))).hdRpm, 4294967295u);
}

TEST(DiskDecoderTest, BadKeysAreNamed) {
    // With every key missing, the error names hdStatus, so that key is looked up before the
    // others. A change in the order of the lookups changes this text.
    EXPECT_EQ(ErrorOf<Exception>([] { CreateDiskInfo(MapOf({})); }),
              "Cannot find \"hdStatus\" in the map.");
    EXPECT_EQ(ErrorOf<Exception>([] { CreateDiskInfo(MapOf(Without(Disk(), "hdRpm"))); }),
              "Cannot find \"hdRpm\" in the map.");
    // The key is there but holds an integer where text is expected. rfind with position 0 tests
    // for a prefix, so the wording after "what=" is left open.
    EXPECT_EQ(ErrorOf<Exception>([] {
                  CreateDiskInfo(MapOf(With(Disk(), "capacityBytes", Int(1))));
              }).rfind("Conversion error: name=capacityBytes, what=", 0),
              0u);
    // "T4" has the right type and fails only when parsed as a number. That error is a
    // std::invalid_argument and does not name the key, unlike the two kinds above.
    EXPECT_EQ(ErrorOf<std::invalid_argument>(
                  [] { CreateDiskInfo(MapOf(With(Disk(), "capacityBytes", Str("T4")))); }),
              "invalid stoull argument");
}

// Both decoders read their keys straight from the map they are given, with no enclosing member. A
// negative Summary keeps its sign.
TEST(DiskHealthAndDriveDecoderTest, ReadTopLevelKeys) {
    const DiskHealth health = CreateDiskHealth(MapOf({{"Id", Str("0:1")}, {"Summary", Int(-2)}}));
    EXPECT_EQ(health.Id, "0:1");
    EXPECT_EQ(health.Summary, -2);
    EXPECT_EQ(ErrorOf<Exception>([] {
                  CreateDiskHealth(MapOf({{"Summary", Int(0)}}));
              }),
              "Cannot find \"Id\" in the map.");

    const DriveInfo drive = CreateDriveInfo(
        MapOf({{"modelFamily", Str("F")}, {"model", Str("M")}, {"serial", Str("S")}}));
    EXPECT_EQ(drive.modelFamily, "F");
    EXPECT_EQ(drive.model, "M");
    EXPECT_EQ(drive.serial, "S");
    // Both modelFamily and serial are missing here; the first one looked up is the one reported.
    EXPECT_EQ(ErrorOf<Exception>([] {
                  CreateDriveInfo(MapOf({{"model", Str("M")}}));
              }),
              "Cannot find \"modelFamily\" in the map.");
}

// A full-form pool whose one RAID entry names group `raidId` at `level`.
Value Pool(int32_t raidId, int32_t level) {
    // memberID is what ties the entry to a group's raidId. The entry carries no disk or spare
    // list, so whatever a test finds there was put in by the completion.
    const Members entry = {{"memberID", Int(raidId)}, {"raidLevel", Int(level)}};
    return Struct({{"poolID", Str("p1")},
                   {"poolCapacity", Str("100")},
                   {"poolFreesize", Str("50")},
                   {"poolOwner", Str("SCA")},
                   {"poolStatus", Int(0)},
                   {"poolUuid", Str("u1")},
                   {"poolName", Str("pool")},
                   {"poolRaidInfo", Array({Struct(entry)})}});
}

// The level is fixed at 5 so that it differs from the level 1 of the mirror cases: an entry that
// wrongly took its group's level would show 5. Disks and spares are comma-separated texts, as in
// "0,1".
Value Raid(int32_t raidId, const std::string& pdList, const std::string& spares) {
    return Struct({{"raidId", Int(raidId)},
                   {"raidLevel", Int(5)},
                   {"pdList", Str(pdList)},
                   {"spareHdList", Str(spares)}});
}

// Both lists sit one level down, under the key "enclosure", which CreateEnclosure has to open
// first.
XmlRpcMap EnclosureReply(const Value& pool, const std::vector<Value>& raids) {
    return MapOf(
        {{"enclosure", Struct({{"poolList", Array({pool})}, {"raidList", Array(raids)}})}});
}

// One row of the completion table: level is what the pool entry is sent with, and the expected
// fields describe that same entry after decoding, not the group.
struct CompletionCase {
    const char* what;
    int32_t level;
    std::vector<Value> raids;
    int32_t expectedLevel;
    Texts expectedPdList;
    Texts expectedSpares;
};

// A level 1 entry whose group has a single disk becomes -3; with two disks, or at level 5, the
// level stays. An empty spare text splits into one empty string, hence {""}, whereas an entry
// without a matching group keeps truly empty lists. With two matching groups the second replaces
// the lists of the first and does not append: "0,1" then "2,3" gives 2 and 3.
TEST(EnclosureDecoderTest, PoolEntriesTakeTheListsOfTheirGroup) {
    const std::vector<CompletionCase> cases = {
        {"one-disk mirror", 1, {Raid(1, "0", "")}, -3, {"0"}, {""}},
        {"two-disk mirror", 1, {Raid(1, "0,1", "")}, 1, {"0", "1"}, {""}},
        {"one disk, not a mirror", 5, {Raid(1, "0", "")}, 5, {"0"}, {""}},
        {"equal raidId: the later lists",
         5,
         {Raid(1, "0,1", "9"), Raid(1, "2,3", "")},
         5,
         {"2", "3"},
         {""}},
        // Every match applies in turn: the first one already made it -3.
        {"equal raidId: -3 stays",
         1,
         {Raid(1, "0", "9"), Raid(1, "2,3", "")},
         -3,
         {"2", "3"},
         {""}},
        {"no match keeps its level", 1, {Raid(2, "0", "")}, 1, {}, {}},
    };
    for (const CompletionCase& c : cases) {
        const Enclosure enclosure = CreateEnclosure(EnclosureReply(Pool(1, c.level), c.raids));
        // The size checks must be ASSERTs, since the lines after them index element 0.
        ASSERT_EQ(enclosure.poolList.size(), 1u) << c.what;
        ASSERT_EQ(enclosure.poolList[0].poolRaidInfo.size(), 1u) << c.what;
        const RaidInfo& entry = enclosure.poolList[0].poolRaidInfo[0];
        EXPECT_EQ(entry.raidLevel, c.expectedLevel) << c.what;
        EXPECT_EQ(entry.pdList, c.expectedPdList) << c.what;
        EXPECT_EQ(entry.spareHdList, c.expectedSpares) << c.what;
        // Groups with the same raidId are not merged: two sent, two kept.
        EXPECT_EQ(enclosure.raidList.size(), c.raids.size()) << c.what;
    }
}

// The copies a pool entry takes of its group's lists cost as much as the
// group's own: a group of 60 000 disks and its copy stay within the limit of
// one reply; a group of 120 000 is within it alone, and beyond it with its copy.
TEST(EnclosureDecoderTest, CopiedDiskListsCountAgainstTheLimitOfTheReply) {
    // 59999 commas separate 60000 empty disk names. Together with the copy in the pool entry that
    // makes 120000, which must still be accepted.
    const std::string disks(59999, ',');
    EXPECT_EQ(CreateEnclosure(EnclosureReply(Pool(1, 5), {Raid(1, disks, "")}))
                  .poolList[0]
                  .poolRaidInfo[0]
                  .pdList.size(),
              60000u);
    // Doubling the text gives 119998 commas, so 119999 names, and 239998 with the copy. Only part
    // of the message is compared.
    EXPECT_NE(ErrorOf<Exception>([&] {
                  CreateEnclosure(EnclosureReply(Pool(1, 5), {Raid(1, disks + disks, "")}));
              }).find("more disks than any NAS holds"),
              std::string::npos);
}

TEST(EnclosureDecoderTest, RaidListStaysAsDecoded) {
    // The groups are sent as 2, then 1, and must not be sorted. Group 1 has one disk and its pool
    // entry is a mirror, so the entry's level is rewritten, yet the group's own level must still
    // read 5.
    const Enclosure enclosure =
        CreateEnclosure(EnclosureReply(Pool(1, 1), {Raid(2, "4", ""), Raid(1, "0", "7,8")}));
    ASSERT_EQ(enclosure.raidList.size(), 2u);
    EXPECT_EQ(enclosure.raidList[0].raidId, 2u);
    EXPECT_EQ(enclosure.raidList[1].raidId, 1u);
    EXPECT_EQ(enclosure.raidList[1].raidLevel, 5);
    EXPECT_EQ(enclosure.raidList[1].spareHdList, (Texts{"7", "8"}));
    EXPECT_EQ(enclosure.poolList[0].poolRaidInfo[0].spareHdList, (Texts{"7", "8"}));
}

TEST(EnclosureDecoderTest, EmptyListsAndMissingKeys) {
    // An empty array is a valid answer, while an absent key is an error, even when the other list
    // is present.
    const Enclosure empty = CreateEnclosure(
        MapOf({{"enclosure", Struct({{"poolList", Array({})}, {"raidList", Array({})}})}}));
    EXPECT_TRUE(empty.poolList.empty());
    EXPECT_TRUE(empty.raidList.empty());
    EXPECT_EQ(ErrorOf<Exception>([] {
                  CreateEnclosure(MapOf({{"enclosure", Struct({{"raidList", Array({})}})}}));
              }),
              "Cannot find \"poolList\" in the map.");
    EXPECT_EQ(ErrorOf<Exception>([] { CreateEnclosure(MapOf({})); }),
              "Cannot find \"enclosure\" in the map.");
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
