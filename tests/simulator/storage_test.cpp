// Writes to LUNs, mappings and pools change the model, and later reads see
// the change: pool space, both sides of a mapping, RAID groups and disks.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulator/simulator_test.h"

namespace zarn::simulator::testing {
namespace {

// Each test drives the simulator only through requests: it notes a value, writes, then reads again
// and compares. The helpers turn replies into plain numbers and lists, and the reads among them
// pass through Expect0, so a refused read is reported by itself. Fixed numbers such as LUN 4 or
// pool P3 hold only because the fixture gives each test a fresh simulator with the example state.
class StorageTest : public SimulatorTest {
  protected:
    // The size arrives as decimal text and is parsed as unsigned long long, because byte counts of
    // pools do not fit the protocol's 32-bit integers.
    uint64_t FreeBytes(const std::string& pool) {
        return std::stoull(Text(Member(Expect0(Read("getPoolInfo", {Str(pool)})), "poolFreesize")));
    }
    // Returns the reply unchecked; the tests pass it to NewLunIndex, which checks the result code.
    xmlrpc_c::value CreateBlockLun(const std::string& name, int32_t gib, const std::string& pool,
                                   bool thin, const std::string& sector = "512") {
        return Write("createBlockBasedLunWithSector",
                     {Int(thin ? 1 : 0), Str(name), Int(gib), Str(pool), Str(sector)});
    }
    // Expect0 records a failure without ending the test, so the index is still looked up in a
    // refused reply.
    int32_t NewLunIndex(const xmlrpc_c::value& reply) {
        return IntOf(Member(Expect0(reply), "lunIndex"));
    }
    std::vector<int32_t> LunTargets(int32_t lun) {
        std::vector<int32_t> targets;
        for (const auto& t :
             Items(Member(Expect0(Read("getLunInfo", {Int(lun)})), "lunTargetList"))) {
            targets.push_back(IntOf(t));
        }
        return targets;
    }
    // The target's side lists LUN numbers as text, while LunTargets gets integers from the LUN's
    // side; hence the different element types.
    std::vector<std::string> MappedLuns(int32_t target) {
        std::vector<std::string> luns;
        const xmlrpc_c::value reply = Expect0(Read("getTargetInfo", {Int(target)}));
        for (const auto& lun : Items(Member(reply, "mappedLunIDList"))) {
            luns.push_back(Text(lun));
        }
        return luns;
    }
    size_t LunCount() { return Items(Member(Expect0(Read("getLunList")), "lunList")).size(); }
};

TEST_F(StorageTest, ThickBlockLunTakesPoolSpaceUntilDeleted) {
    const uint64_t before = FreeBytes("P1");
    const int32_t lun = NewLunIndex(CreateBlockLun("new-lun", 100, "P1", false, "4096"));
    // The example state holds LUNs 0 to 3, so the first new one gets 4 and the count rises from
    // four to five.
    EXPECT_EQ(lun, 4);
    EXPECT_EQ(FreeBytes("P1"), before - 100 * kGiB);

    const xmlrpc_c::value info = Expect0(Read("getLunInfo", {Int(lun)}));
    EXPECT_EQ(Text(Member(info, "lunName")), "new-lun");
    EXPECT_EQ(Text(Member(info, "lunCapacity")), std::to_string(100 * kGiB));
    EXPECT_EQ(Text(Member(info, "poolID")), "P1");
    EXPECT_EQ(Text(Member(info, "blockSize")), "4096");
    EXPECT_EQ(IntOf(Member(info, "lunType")), 0);
    EXPECT_EQ(IntOf(Member(info, "Owner")), 0);  // P1 belongs to SCA
    EXPECT_EQ(Text(Member(info, "lunNaa")).size(), 32u);
    EXPECT_EQ(LunCount(), 5u);

    Expect0(Write("deleteIscsiLun", {Int(lun)}));
    EXPECT_EQ(FreeBytes("P1"), before);
    EXPECT_EQ(LunCount(), 4u);
    // Result code 3 answers a read of something that is gone; a removed pool gives the same code
    // below.
    EXPECT_EQ(ResultCode(Read("getLunInfo", {Int(lun)})), 3);
    // The number of a deleted LUN is not handed out again.
    EXPECT_EQ(NewLunIndex(CreateBlockLun("next-lun", 1, "P1", true)), 5);
}

TEST_F(StorageTest, ThinLunsTakeNoSpaceAndFileLunsBelongToTheirVolumesPool) {
    const uint64_t p1 = FreeBytes("P1");
    const uint64_t p2 = FreeBytes("P2");
    NewLunIndex(CreateBlockLun("thin-lun", 50000, "P2", true));
    EXPECT_EQ(FreeBytes("P2"), p2);

    // The request names no pool: P1 follows from the path, whose volume lies there. The 20 GiB are
    // taken in full, unlike the thin LUN above.
    const int32_t file =
        NewLunIndex(Write("createFileBasedLunOnTarget",
                          {Int(0), Str("file-lun"), Int(20), Str("/Public/luns/f.img")}));
    const xmlrpc_c::value info = Expect0(Read("getLunInfo", {Int(file)}));
    EXPECT_EQ(Text(Member(info, "poolID")), "P1");
    EXPECT_EQ(Text(Member(info, "lunPath")), "/Public/luns/f.img");
    EXPECT_EQ(IntOf(Member(info, "lunType")), 1);
    EXPECT_EQ(FreeBytes("P1"), p1 - 20 * kGiB);
}

TEST_F(StorageTest, ResizingAThickLunMovesTheDifference) {
    const uint64_t before = FreeBytes("P1");  // LUN 0: 500 GiB, thick, in P1
    // The LUN is addressed by name here but read by number. Growing from 500 to 600.5 takes 100.5
    // GiB from the pool, and "GB" counts units of 1073741824 bytes.
    Expect0(Write("editIscsiLunCapacity",
                  {Str("vm-store"), Double(600.5), Int(0), Str(""), Int(0), Int(0), Str("GB")}));
    EXPECT_EQ(Text(Member(Read("getLunInfo", {Int(0)}), "lunCapacity")),
              std::to_string(600 * kGiB + kGiB / 2));
    EXPECT_EQ(FreeBytes("P1"), before - 100 * kGiB - kGiB / 2);

    Expect0(Write("editIscsiLunCapacity",
                  {Str("vm-store"), Double(400), Int(0), Str(""), Int(0), Int(0), Str("GB")}));
    // Measured against the first reading, not the enlarged LUN: 500 - 400 leaves 100 GiB more free
    // than at the start.
    EXPECT_EQ(FreeBytes("P1"), before + 100 * kGiB);
}

TEST_F(StorageTest, MappingChangesTheLunAndTheTarget) {
    EXPECT_EQ(MappedLuns(1), (std::vector<std::string>{"1", "2"}));
    // The LUN comes first, the target second.
    Expect0(Write("mapLuntoTarget", {Int(3), Int(1)}));
    EXPECT_EQ(LunTargets(3), (std::vector<int32_t>{1}));
    EXPECT_EQ(MappedLuns(1), (std::vector<std::string>{"1", "2", "3"}));

    Expect0(Write("unmapLunFromTarget", {Int(1), Int(1)}));
    // LUN 1 was mapped to targets 0 and 1; only the named mapping ends.
    EXPECT_EQ(LunTargets(1), (std::vector<int32_t>{0}));
    EXPECT_EQ(MappedLuns(1), (std::vector<std::string>{"2", "3"}));

    // Deleting a mapped LUN ends its mappings too.
    Expect0(Write("deleteIscsiLun", {Int(2)}));
    EXPECT_EQ(MappedLuns(1), (std::vector<std::string>{"3"}));
}

TEST_F(StorageTest, PoolsAreMadeFromFreeDisksAndRemovedWhenEmpty) {
    const xmlrpc_c::value created = Expect0(Write("createPool", {Str("raid5"), Str("8,9,10")}));
    const std::string pool = Text(Member(created, "poolId"));
    EXPECT_EQ(pool, "P3");
    // RAID 5 spends one disk's worth of space on parity, so three disks yield the capacity of two.
    EXPECT_EQ(FreeBytes(pool), 2 * 960197124096u);

    const auto enclosure = Member(Expect0(Read("getEnclosure")), "enclosure");
    const auto pools = Items(Member(enclosure, "poolList"));
    // ASSERT rather than EXPECT, since pools[2] is indexed next and a shorter list would be read
    // out of range.
    ASSERT_EQ(pools.size(), 3u);
    EXPECT_EQ(Dump(Member(pools[2], "poolRaidInfo")), "[{memberID: 3, raidLevel: 5}]");
    const auto raids = Items(Member(enclosure, "raidList"));
    ASSERT_EQ(raids.size(), 3u);
    EXPECT_EQ(Text(Member(raids[2], "pdList")), "8,9,10");

    const int32_t lun = NewLunIndex(CreateBlockLun("on-p3", 10, pool, false));
    // A pool that still holds a LUN is refused with code 6; once the LUN is deleted, the same
    // request succeeds.
    EXPECT_EQ(ResultCode(Write("removePool", {Str(pool)})), 6);
    Expect0(Write("deleteIscsiLun", {Int(lun)}));
    Expect0(Write("removePool", {Str(pool)}));
    EXPECT_EQ(ResultCode(Read("getPoolInfo", {Str(pool)})), 3);
    // Its disks are free again.
    std::string creatable = "disk 9 missing";
    // The starting text survives when no disk 9 is listed, so a failure tells a missing disk from
    // one still in use.
    for (const auto& disk : Items(Member(Member(Read("getDeviceInfo"), "enclosure"), "diskList"))) {
        if (Text(Member(disk, "hdNo")) == "9") {
            creatable = Dump(Member(disk, "isCreatable"));
        }
    }
    EXPECT_EQ(creatable, "true");
    // Disks 9 and 10 came from the removed pool, so this succeeds only if they were released. The
    // name P3 is not used again, just as LUN numbers are not.
    EXPECT_EQ(Text(Member(Expect0(Write("createPool", {Str("raid1"), Str("9,10")})), "poolId")),
              "P4");
}

}  // namespace
}  // namespace zarn::simulator::testing
