// Decoding of pools, RAID groups and volumes from in-process reply values.

#include "xmlrpc/pool_decoders.h"

#include <cstddef>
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
using Texts = std::vector<std::string>;

// A full-form pool with one RAID group named only by its member identifier.
Members FullPool() {
    // Capacity and free size travel as text, here 2^40 and half of it, both too large for an
    // XML-RPC int. Status and the numbers of the group are ints.
    return {{"poolID", Str("p1")},
            {"poolCapacity", Str("1099511627776")},
            {"poolFreesize", Str("549755813888")},
            {"poolOwner", Str("SCA")},
            {"poolStatus", Int(0)},
            {"poolUuid", Str("uuid-1")},
            {"poolName", Str("Pool 1")},
            {"poolRaidInfo", Array({Struct({{"memberID", Int(3)}, {"raidLevel", Int(5)}})})}};
}

// The RAID group decoded from `group` as the only element of a pool.
RaidInfo GroupOf(const Members& group) {
    // Goes through the pool decoder and not CreateRaidInfo, so the rules a pool adds to its
    // groups, such as the use of "memberID", apply.
    PoolInfo pool = CreatePoolInfo(MapOf(With(FullPool(), "poolRaidInfo", Array({Struct(group)}))));
    // The pool is a local about to be destroyed, so its group can be moved out. at(0) throws if
    // the decoder produced no group, where [0] would be undefined.
    return std::move(pool.poolRaidInfo.at(0));
}

// --- Pools ---

TEST(PoolDecoderTest, FullFormReadsEveryKey) {
    // The pool has no "lunMetaReserveRatio", which is what makes this the full form; the ratio
    // then stays 0.0. The group's raidId of 3 is its "memberID".
    const PoolInfo pool = CreatePoolInfo(MapOf(FullPool()));
    EXPECT_EQ(pool.poolID, "p1");
    EXPECT_EQ(pool.poolCapacity, 1099511627776u);
    EXPECT_EQ(pool.poolFreesize, 549755813888u);
    EXPECT_EQ(pool.poolOwner, "SCA");
    EXPECT_EQ(pool.poolStatus, 0);
    EXPECT_EQ(pool.poolUuid, "uuid-1");
    EXPECT_EQ(pool.poolName, "Pool 1");
    EXPECT_EQ(pool.lunMetaReserveRatio, 0.0);
    ASSERT_EQ(pool.poolRaidInfo.size(), 1u);
    EXPECT_EQ(pool.poolRaidInfo[0].raidId, 3u);
}

// Just 5 is translated, to -2, and its neighbours 4 and 6 are kept. A received -2 is kept as well,
// so the two cannot be told apart after decoding.
TEST(PoolDecoderTest, StatusFiveIsReportedAsMinusTwo) {
    const std::vector<std::pair<int, int>> cases = {{5, -2}, {-2, -2}, {0, 0}, {4, 4}, {6, 6}};
    for (const auto& [received, stored] : cases) {
        const PoolInfo pool = CreatePoolInfo(MapOf(With(FullPool(), "poolStatus", Int(received))));
        EXPECT_EQ(pool.poolStatus, stored) << received;
    }
}

TEST(PoolDecoderTest, RatioSelectsTheShortFormAndIgnoresTheFullFormKeys) {
    // The presence of the key decides, not its value: the empty text gives 0.0 and still selects
    // the short form. Parsing skips leading spaces and stops at the first character that is no
    // part of the number, so "  1.5 percent" gives 1.5.
    const std::vector<std::pair<std::string, double>> cases = {
        {"0.25", 0.25}, {"", 0.0}, {"  1.5 percent", 1.5}};
    for (const auto& [text, ratio] : cases) {
        const PoolInfo pool =
            CreatePoolInfo(MapOf(With(FullPool(), "lunMetaReserveRatio", Str(text))));
        EXPECT_EQ(pool.lunMetaReserveRatio, ratio) << text;
        // Name, UUID and groups are present in the map yet stay empty in the result. The free size
        // below is read in both forms.
        EXPECT_EQ(pool.poolName, "") << text;
        EXPECT_EQ(pool.poolUuid, "") << text;
        EXPECT_TRUE(pool.poolRaidInfo.empty()) << text;
        EXPECT_EQ(pool.poolFreesize, 549755813888u) << text;
    }
    // The short form needs none of the full form's keys.
    const Members shortForm = Without(FullPool(), {"poolUuid", "poolName", "poolRaidInfo"});
    EXPECT_EQ(CreatePoolInfo(MapOf(With(shortForm, "lunMetaReserveRatio", Str("0.5"))))
                  .lunMetaReserveRatio,
              0.5);
}

// Text that is no number and text beyond the range of a double, as 1e999 is, end in the standard
// exceptions. A value that is not text at all fails earlier, with a conversion error that names
// the key.
TEST(PoolDecoderTest, MalformedRatioPassesTheStandardErrors) {
    const auto withRatio = [](const char* text) {
        return MapOf(With(FullPool(), "lunMetaReserveRatio", Str(text)));
    };
    EXPECT_THROW(CreatePoolInfo(withRatio("abc")), std::invalid_argument);
    // The wording is fixed here along with the type. The C++ standard leaves the text of such
    // exceptions open, so a change in how the number is parsed can break this line alone.
    EXPECT_EQ(ErrorOf([&] { CreatePoolInfo(withRatio("abc")); }), "invalid stod argument");
    EXPECT_THROW(CreatePoolInfo(withRatio("1e999")), std::out_of_range);
    const std::string notText =
        ErrorOf([] { CreatePoolInfo(MapOf(With(FullPool(), "lunMetaReserveRatio", Int(1)))); });
    EXPECT_EQ(notText.rfind("Conversion error: name=lunMetaReserveRatio, what=", 0), 0u);
}

// Removing the keys from position i onwards must name key i: together the
// rows prove the whole reading order.
TEST(PoolDecoderTest, FirstMissingKeyInReadingOrderIsNamed) {
    const Texts order = {"poolID",     "poolCapacity", "poolFreesize", "poolOwner",
                         "poolStatus", "poolUuid",     "poolName",     "poolRaidInfo"};
    for (size_t i = 0; i < order.size(); ++i) {
        // For i = 5 this is "poolUuid", "poolName" and "poolRaidInfo", and the error must name
        // "poolUuid". The cast makes the offset signed, as iterator arithmetic expects.
        const Texts missing(order.begin() + static_cast<std::ptrdiff_t>(i), order.end());
        EXPECT_EQ(ErrorOf([&] { CreatePoolInfo(MapOf(Without(FullPool(), missing))); }),
                  "Cannot find \"" + order[i] + "\" in the map.");
    }
}

TEST(PoolDecoderTest, NumbersMustComeAsTheirWireTypes) {
    // Sizes are refused as ints and the status is refused as text. An empty text is no substitute
    // for an empty array of groups either.
    const std::vector<std::pair<std::string, Value>> cases = {{"poolCapacity", Int(1)},
                                                              {"poolFreesize", Int(1)},
                                                              {"poolStatus", Str("0")},
                                                              {"poolID", Int(1)},
                                                              {"poolRaidInfo", Str("")}};
    for (const auto& [key, value] : cases) {
        const std::string message =
            ErrorOf([&] { CreatePoolInfo(MapOf(With(FullPool(), key, value))); });
        EXPECT_EQ(message.rfind("Conversion error: name=" + key + ", what=", 0), 0u) << message;
    }
    // The right wire type with unusable content is a different failure: it passes the type check
    // and ends in the standard exception of the number parsing.
    EXPECT_THROW(CreatePoolInfo(MapOf(With(FullPool(), "poolFreesize", Str("x")))),
                 std::invalid_argument);
}

// --- RAID groups inside a pool ---

TEST(PoolDecoderTest, GroupTakesItsIdFromMemberIdUnlessItHasOne) {
    // Without "raidId" the group takes 3 from "memberID". The second group below has both, and its
    // own 7 wins. Neither group has disk lists, which is allowed and leaves them empty.
    const RaidInfo byMember = GroupOf({{"memberID", Int(3)}, {"raidLevel", Int(5)}});
    EXPECT_EQ(byMember.raidId, 3u);
    EXPECT_EQ(byMember.raidLevel, 5);
    EXPECT_TRUE(byMember.pdList.empty());
    EXPECT_TRUE(byMember.spareHdList.empty());
    const RaidInfo own = GroupOf({{"memberID", Int(3)}, {"raidId", Int(7)}, {"raidLevel", Int(1)}});
    EXPECT_EQ(own.raidId, 7u);
    EXPECT_EQ(own.raidLevel, 1);
}

TEST(PoolDecoderTest, GroupRequiresMemberIdAndLevelEvenWithItsOwnId) {
    // In the second row two things are wrong, a "raidId" of type text and no "raidLevel". The
    // error must be about the missing level, which shows which check comes first.
    const std::vector<std::pair<Members, std::string>> cases = {
        {{{"raidId", Int(7)}, {"raidLevel", Int(1)}}, "Cannot find \"memberID\" in the map."},
        // Looked up before the group is decoded, so a bad "raidId" is not reached.
        {{{"memberID", Int(3)}, {"raidId", Str("7")}}, "Cannot find \"raidLevel\" in the map."},
        {{}, "Cannot find \"memberID\" in the map."},
    };
    for (const auto& [group, message] : cases) {
        EXPECT_EQ(ErrorOf([&] { GroupOf(group); }), message);
    }
}

// The value ends up in `raidId`, but the error names the key under which it arrived, so the
// message points at the member that is really in the reply.
TEST(PoolDecoderTest, IdCopiedFromMemberIdKeepsItsNameInErrors) {
    const std::string message = ErrorOf([] {
        GroupOf({{"memberID", Str("3")}, {"raidLevel", Int(5)}});
    });
    EXPECT_EQ(message.rfind("Conversion error: name=memberID, what=", 0), 0u) << message;
}

TEST(PoolDecoderTest, GroupsKeepArrayOrderAndTheirDiskLists) {
    // The identifiers 9 and 2 are given in descending order so that sorting the groups would show.
    // The first group also proves that the mirror rule applies inside a pool: level 1 with a spare
    // list and the single disk "0" is stored as -3.
    const PoolInfo pool =
        CreatePoolInfo(MapOf(With(FullPool(), "poolRaidInfo",
                                  Array({Struct({{"memberID", Int(9)},
                                                 {"raidLevel", Int(1)},
                                                 {"spareHdList", Str("")},
                                                 {"pdList", Str("0")}}),
                                         Struct({{"memberID", Int(2)}, {"raidLevel", Int(6)}})}))));
    ASSERT_EQ(pool.poolRaidInfo.size(), 2u);
    EXPECT_EQ(pool.poolRaidInfo[0].raidId, 9u);
    EXPECT_EQ(pool.poolRaidInfo[0].raidLevel, -3);
    EXPECT_EQ(pool.poolRaidInfo[0].pdList, Texts{"0"});
    EXPECT_EQ(pool.poolRaidInfo[1].raidId, 2u);
}

// --- RAID groups ---

struct LevelCase {
    // One row of the mirror rule: the level received, whether "spareHdList" is present, the text
    // of "pdList" and the level that must be stored.
    int level;
    bool hasSpares;
    const char* pdList;
    int stored;
};

TEST(RaidDecoderTest, MirrorOfOneDiskIsReportedAsMinusThree) {
    // A level of 1 becomes -3 when the spare list is present and "pdList" has exactly one entry.
    // The empty text counts as one entry, so it qualifies too; "0,1" has two and keeps level 1.
    // Without the spare list the disks are not read and the level stays 1. Level 5 is untouched,
    // and a received -3 is stored as it is.
    const std::vector<LevelCase> cases = {
        {1, true, "0", -3}, {1, true, "", -3}, {1, true, "0,1", 1},
        {1, false, "0", 1}, {5, true, "0", 5}, {-3, true, "0,1", -3},
    };
    for (const LevelCase& c : cases) {
        Members raid = {{"raidId", Int(1)}, {"raidLevel", Int(c.level)}, {"pdList", Str(c.pdList)}};
        if (c.hasSpares) {
            // The list is empty on purpose: its presence is what counts for the rule.
            raid.emplace("spareHdList", Str(""));
        }
        EXPECT_EQ(CreateRaidInfo(MapOf(raid)).raidLevel, c.stored)
            << c.level << " '" << c.pdList << "' spares=" << c.hasSpares;
    }
}

// A text with n commas gives n + 1 pieces, so "a,,b," yields four, the last one empty. By the same
// rule an empty text yields one empty piece and not an empty list. Spaces around a name are kept.
TEST(RaidDecoderTest, DiskListsSplitAtEveryCommaKeepingEmptyPieces) {
    const RaidInfo raid = CreateRaidInfo(MapOf({{"raidId", Int(1)},
                                                {"raidLevel", Int(5)},
                                                {"spareHdList", Str("")},
                                                {"pdList", Str("a,,b,")}}));
    EXPECT_EQ(raid.pdList, (Texts{"a", "", "b", ""}));
    EXPECT_EQ(raid.spareHdList, Texts{""});
    const RaidInfo spaces = CreateRaidInfo(MapOf({{"raidId", Int(1)},
                                                  {"raidLevel", Int(5)},
                                                  {"spareHdList", Str(" s1 ,s2")},
                                                  {"pdList", Str("0")}}));
    EXPECT_EQ(spaces.spareHdList, (Texts{" s1 ", "s2"}));
}

TEST(RaidDecoderTest, ListsAreReadOnlyWhenSparesArePresent) {
    // Without "spareHdList" even a malformed "pdList" is not looked at.
    const RaidInfo raid =
        CreateRaidInfo(MapOf({{"raidId", Int(-1)}, {"raidLevel", Int(1)}, {"pdList", Int(0)}}));
    // The identifier is stored unsigned, so -1 wraps to 2^32 - 1.
    EXPECT_EQ(raid.raidId, 4294967295u);
    EXPECT_TRUE(raid.pdList.empty());
    EXPECT_TRUE(raid.spareHdList.empty());
    // Once "spareHdList" is present, "pdList" becomes mandatory, though it was ignored in the
    // group above.
    EXPECT_EQ(ErrorOf([] {
                  CreateRaidInfo(
                      MapOf({{"raidId", Int(1)}, {"raidLevel", Int(1)}, {"spareHdList", Str("")}}));
              }),
              "Cannot find \"pdList\" in the map.");
    EXPECT_EQ(ErrorOf([] {
                  CreateRaidInfo(MapOf({{"raidLevel", Int(1)}}));
              }),
              "Cannot find \"raidId\" in the map.");
}

// --- Volumes ---

Value Volume(const std::string& path, const std::string& pool) {
    // One member of "volsInfo". The name of the volume is the key it is stored under, not a part
    // of this struct.
    return Struct({{"volPath", Str(path)}, {"poolID", Str(pool)}});
}

// The names compare as text, byte by byte: "10" comes before "2" because '1' is less than '2', and
// "B" follows the digits in ASCII. Callers must not expect numeric order.
TEST(VolumeDecoderTest, VolumesComeInByteWiseOrderOfTheirNames) {
    const std::vector<VolumeInfo> volumes =
        CreateVolumeInfoList(MapOf({{"resultCode", Int(0)},
                                    {"volsInfo", Struct({{"2", Volume("/v2", "p2")},
                                                         {"10", Volume("/v10", "p1")},
                                                         {"B", Volume("/vB", "p3")}})}}));
    // Stops the test before the indexing below if volumes are missing.
    ASSERT_EQ(volumes.size(), 3u);
    EXPECT_EQ(volumes[0].volPath, "/v10");
    EXPECT_EQ(volumes[0].poolID, "p1");
    EXPECT_EQ(volumes[1].volPath, "/v2");
    EXPECT_EQ(volumes[2].volPath, "/vB");
}

TEST(VolumeDecoderTest, EmptyAndMalformedVolumeReplies) {
    // An empty struct means no volumes and gives an empty list, whereas a reply without "volsInfo"
    // is an error.
    EXPECT_TRUE(CreateVolumeInfoList(MapOf({{"volsInfo", Struct({})}})).empty());
    EXPECT_EQ(ErrorOf([] { CreateVolumeInfoList(MapOf({})); }),
              "Cannot find \"volsInfo\" in the map.");
    EXPECT_EQ(ErrorOf([] {
                  CreateVolumeInfoList(MapOf({{"volsInfo", Struct({{"1", Struct({})}})}}));
              }),
              "Cannot find \"volPath\" in the map.");
    // With "volPath" present the missing "poolID" is reported; the empty struct above named
    // "volPath", so the path is looked up first.
    EXPECT_EQ(ErrorOf([] {
                  CreateVolumeInfoList(
                      MapOf({{"volsInfo", Struct({{"1", Struct({{"volPath", Str("/v")}})}})}}));
              }),
              "Cannot find \"poolID\" in the map.");
    // A volume that is no struct is reported under its own name, 7. The errors for missing keys
    // above do not tell which volume they concern.
    const std::string message = ErrorOf([] {
        CreateVolumeInfoList(MapOf({{"volsInfo", Struct({{"7", Int(1)}})}}));
    });
    EXPECT_EQ(message.rfind("Conversion error: name=7, what=", 0), 0u) << message;
}

// --- The limit of disk entries ---

// A group whose lists hold `pd` and `spare` entries (pd - 1 and spare - 1
// commas).
Members GroupWith(size_t pd, size_t spare) {
    // A text of n - 1 commas splits into n empty entries, the cheapest way to reach a given count.
    // Both arguments must be at least 1, because 0 - 1 wraps around in size_t and would ask for an
    // enormous string.
    return {{"memberID", Int(3)},
            {"raidLevel", Int(5)},
            {"spareHdList", Str(std::string(spare - 1, ','))},
            {"pdList", Str(std::string(pd - 1, ','))}};
}

TEST(PoolDecoderTest, DiskListsOfOneReplyAreRefusedBeyondTheirLimit) {
    constexpr size_t kLimit = DiskEntryBudget::kMaxEntries;
    // Exactly at the limit: kLimit - 1 disks plus one entry for the empty spare list. It must
    // still decode, and the next check, with a single disk more, must fail.
    const RaidInfo full = GroupOf(GroupWith(kLimit - 1, 1));
    EXPECT_EQ(full.pdList.size(), kLimit - 1);
    EXPECT_EQ(full.spareHdList, Texts{""});

    const std::string expected =
        "The reply lists more disks than any NAS holds: its disk lists (\"pdList\") pass 131072 "
        "entries";
    EXPECT_EQ(ErrorOf<Exception>([&] { GroupOf(GroupWith(kLimit, 1)); }), expected);
    // Two groups within the limit each, beyond it together.
    const Value group = Struct(GroupWith(kLimit / 2, 1));
    EXPECT_EQ(ErrorOf<Exception>([&] {
                  CreatePoolInfo(MapOf(With(FullPool(), "poolRaidInfo", Array({group, group}))));
              }),
              expected);
}

}  // namespace
}  // namespace zarn::norvo::xmlrpc
