// The writes of norvoctl against nas-simulator: each change as reported and
// as read back with show; deletions that need --yes; refusals of the
// library and the service.

#include <functional>

#include <gtest/gtest.h>

#include "norvoctl/norvoctl_support.h"

namespace zarn::norvoctl::testing {
namespace {

using nlohmann::json;
using simulator::testing::ExampleState;
using simulator::testing::RunningSimulator;

// Runs the command through one host object against a simulator and checks each change twice: in
// the command's own report and in a fresh read of the simulated NAS. The fixture's helpers build
// on each other: a pool's free size comes from a show, and a show is a JSON run that must exit 0.
// Tests that expect a refusal or check plain text call the host directly, since the JSON helper
// counts a non-zero exit as a failure. googletest builds a new fixture per test, so changes made
// through one simulator object don't carry into the next test.
class NorvoctlWritesTest : public ::testing::Test {
  protected:
    // A command that must succeed; its JSON document.
    json Ok(std::vector<std::string> args) {
        // The arguments were taken by value, so the flag goes onto a copy and the caller's list
        // stays as it was.
        args.push_back("--json");
        const Outcome run = host(args);
        // EXPECT, because googletest's ASSERT macros can't be used in a function that returns a
        // value. A failed run is recorded and yields a null document.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.exitCode == 0 ? run.Document() : json();
    }

    json Show(const std::string& what) { return Ok({"show", kSerial, what})[what]; }

    uint64_t FreeOf(const std::string& pool) {
        return Find(Show("pools"), "poolID", pool)["poolFreesize"].get<uint64_t>();
    }

    // Members are built in this order and destroyed in reverse, so the simulator exists before the
    // host and outlives it.
    RunningSimulator simulator;
    Host host;
};

TEST_F(NorvoctlWritesTest, ALunIsCreatedAndResizedAsReadBack) {
    // Read before the first write: both later checks of the free size count from this one
    // baseline.
    const uint64_t free = FreeOf("P1");
    const Outcome text =
        host({"lun", "create", kSerial, "ctl-lun", "--pool", "P1", "--size", "10GiB"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Compares the first line alone; whatever the text output prints after it is left open.
    EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
              "ZARN:ZN2024A0001: created LUN 4 \"ctl-lun\", 10.00 GiB thick in P1");

    const json luns = Show("luns");
    const json created = Find(luns, "lunName", "ctl-lun");
    EXPECT_EQ(created["lunCapacity"], 10 * kGiB);
    EXPECT_EQ(created["isThinProvision"], false);
    EXPECT_EQ(FreeOf("P1"), free - 10 * kGiB);

    const json resized = Ok({"lun", "resize", kSerial, "ctl-lun", "--size", "0.5TiB"});
    EXPECT_EQ(resized["change"], "resized LUN 4 \"ctl-lun\": 10.00 GiB -> 512.00 GiB");
    EXPECT_EQ(resized["before"]["lunCapacity"], 10 * kGiB);
    EXPECT_EQ(resized["after"], Find(Show("luns"), "lunIndex", 4));
    EXPECT_EQ(resized["after"]["lunCapacity"], 512 * kGiB);
    // The new size replaces the old one: 512 GiB are gone from the baseline, not 10 + 512.
    EXPECT_EQ(FreeOf("P1"), free - 512 * kGiB);
}

TEST_F(NorvoctlWritesTest, ALunIsMappedAndUnmappedByNameOrIndex) {
    const json mapped = Ok({"lun", "map", kSerial, "scratch", "backup"});
    EXPECT_EQ(mapped["change"],
              "mapped LUN 3 \"scratch\" to target 1 \"backup\": its targets - -> 1");
    EXPECT_EQ(mapped["after"]["lunTargetList"], json({1}));
    // LUN 3 joins 1 and 2. The arrays are compared whole, so their order counts too.
    EXPECT_EQ(Find(Show("targets")["targetListInfo"], "targetIndex", 1)["mappedLunIDList"],
              json({1, 2, 3}));

    const json unmapped = Ok({"lun", "unmap", kSerial, "3", "1"});
    // The list must come back as an empty array; a null would not compare equal.
    EXPECT_EQ(unmapped["after"]["lunTargetList"], json::array());
    EXPECT_EQ(Find(Show("luns"), "lunIndex", 3)["lunTargetList"], json::array());
}

TEST_F(NorvoctlWritesTest, AnInitiatorIsLetIntoATarget) {
    const char* const iqn = "iqn.1998-01.com.example:host9";
    const json added = Ok({"acl", "add", kSerial, "backup", iqn});
    EXPECT_EQ(added["change"],
              "let iqn.1998-01.com.example:host9 (alias host9) into target 1 "
              "\"backup\": access-list entries 1 -> 2");
    EXPECT_EQ(added["after"]["targetAclList"], json({"iqn.1991-05.com.example:backup-srv01", iqn}));
    const json initiator = Find(Show("initiators")["initiators"], "iqn", iqn);
    EXPECT_EQ(initiator["targets"], json({"backup"}));
}

TEST_F(NorvoctlWritesTest, ATargetIsCreatedWithTheOwnerGiven) {
    const json created = Ok({"target", "create", kSerial, "ctl-target", "--owner", "SCB"});
    const json& target = created["after"];
    EXPECT_EQ(target["targetName"], "ctl-target");
    EXPECT_EQ(target["targetOwner"], "SCB");
    EXPECT_EQ(target["targetAclList"], json({"iqn.2004-04.com.zarn:all:iscsi.default.ffffff"}));
    const std::string iqn = "iqn.2004-04.com.zarn:zn-4800:iscsi.ctl-target.4a9c1e";
    // Naming SCB as owner doesn't narrow the names: the target still gets both the .sca and the
    // .scb one.
    EXPECT_EQ(target["targetIqns"], json({iqn + ".sca", iqn + ".scb"}));
    EXPECT_EQ(Find(Show("targets")["targetListInfo"], "targetName", "ctl-target"), target);
}

TEST_F(NorvoctlWritesTest, APoolIsCreatedFromFreeDisks) {
    const json created = Ok({"pool", "create", kSerial, "--spec", "raid1", "--disks", "8,9"});
    EXPECT_EQ(created["change"], "created pool P3 (raid1 of the disks 8 9), 894.25 GiB");
    const json pool = Find(Show("pools"), "poolID", "P3");
    EXPECT_EQ(pool, created["after"]);
    // raid1 mirrors its disks, so two of them give the capacity of one. The index counts from
    // zero: 7 is the eighth entry of the example's disks.
    EXPECT_EQ(pool["poolCapacity"], ExampleState()["disks"][7]["capacityBytes"]);
    for (const char* disk : {"8", "9"}) {
        EXPECT_EQ(Find(Show("device")["diskList"], "hdNo", disk)["isCreatable"], false);
    }
}

TEST_F(NorvoctlWritesTest, DeletionsRefuseWithoutYesAndGoAheadWithIt) {
    const char* const esx01 = "iqn.1998-01.com.example:esx01";
    // Makes the P3 that the last case removes. ASSERT, since that case means nothing without the
    // pool.
    ASSERT_EQ(host({"pool", "create", kSerial, "--spec", "raid0", "--disks", "10"}).exitCode, 0);
    // Each present() runs show again when called, so the same check serves before and after the
    // deletion. The quotes in "\"P3\"" keep a longer name from matching.
    const struct {
        std::vector<std::string> args;
        std::string attempted;
        std::function<bool()> present;
    } cases[] = {
        {{"lun", "delete", kSerial, "3"},
         "deleting LUN 3 of ZN2024A0001",
         [&] { return Show("luns").dump().find("\"scratch\"") != std::string::npos; }},
        {{"acl", "delete", kSerial, "vmware", esx01},
         "deleting iqn.1998-01.com.example:esx01 from the access list of target vmware of "
         "ZN2024A0001",
         [&] { return Show("targets").dump().find(esx01) != std::string::npos; }},
        {{"pool", "remove", kSerial, "P3"},
         "removing pool P3 of ZN2024A0001",
         [&] { return Show("pools").dump().find("\"P3\"") != std::string::npos; }},
    };
    for (const auto& c : cases) {
        const Outcome refused = host(c.args);
        // A missing --yes exits 2, unlike the refused writes of the next test, which exit 1.
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(
            refused.LastErrorLine(),
            "norvoctl: " + c.attempted + ": refused without --yes; hint: add --yes to go ahead");
        // The refusal must also have left the object in place.
        EXPECT_TRUE(c.present()) << c.attempted;

        std::vector<std::string> confirmed = c.args;
        confirmed.push_back("--yes");
        const Outcome done = host(confirmed);
        EXPECT_EQ(done.exitCode, 0) << done.err;
        EXPECT_FALSE(c.present()) << c.attempted;
    }
}

TEST_F(NorvoctlWritesTest, ARefusedWriteExitsOneWithTheLibrarysText) {
    // The pool removal carries --yes, so that it gets past the confirmation and fails on the
    // removal itself.
    const struct {
        std::vector<std::string> args;
        std::string failure;
    } cases[] = {
        {{"lun", "create", kSerial, "vm-store", "--pool", "P1", "--size", "1"},
         "creating LUN \"vm-store\" in P1 of ZARN:ZN2024A0001: Duplicate lun name: vm-store"},
        {{"lun", "create", kSerial, "huge", "--pool", "P2", "--size", "100TiB"},
         "creating LUN \"huge\" in P2 of ZARN:ZN2024A0001: The request size (109951162777600 "
         "bytes) is larger than the pool available space (3249167753216 bytes)"},
        {{"pool", "remove", kSerial, "P2", "--yes"},
         "removing pool P2 of ZARN:ZN2024A0001: zarnRemoteAPI.removePool FAILED: "},
        {{"lun", "map", kSerial, "99", "vmware"},
         "finding LUN 99 of ZARN:ZN2024A0001: Cannot find any lun with lun index = 99"},
        {{"lun", "map", kSerial, "3", "nosuch"},
         "finding target nosuch of ZARN:ZN2024A0001: no iSCSI target has this index or name; "
         "hint: norvoctl show ZARN:ZN2024A0001 targets lists them"},
    };
    for (const auto& c : cases) {
        const Outcome run = host(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.failure;
        // rfind from position 0 can match at the start alone, so this tests a prefix. The
        // removePool case needs that: its expected text stops after "FAILED: ".
        EXPECT_EQ(run.LastErrorLine().rfind("norvoctl: " + c.failure, 0), 0u) << run.err;
        EXPECT_EQ(run.out, "");
    }
    // Two of the cases tried to create a LUN; a count above four would mean that one got through
    // despite its error.
    EXPECT_EQ(Show("luns").size(), 4u);
}

}  // namespace
}  // namespace zarn::norvoctl::testing
