// The reads of norvoctl against nas-simulator: the inventory, the checks and
// every WHAT of show, as tables and as JSON compared with the simulator's
// state.

#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "norvoctl/norvoctl_support.h"

namespace zarn::norvoctl::testing {
namespace {

using nlohmann::json;
using simulator::testing::ExamplePassword;
using simulator::testing::ExampleState;
using simulator::testing::RunningSimulator;

// The default entry of a target's access list. It is reported apart from the hosts' initiators, so
// the iSCSI test leaves it out when it gathers them.
constexpr char kDefaultIqn[] = "iqn.2004-04.com.zarn:all:iscsi.default.ffffff";

// Whether a whole line of `text` matches `pattern`.
bool HasLine(const std::string& text, const std::string& pattern) {
    std::istringstream lines(text);
    // Patterns are ECMAScript regular expressions, so dots and brackets meant literally are
    // escaped in the tests. Most columns are separated by " +", which accepts one space or more
    // and leaves the padding free to change.
    const std::regex expression(pattern);
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_match(line, expression)) {
            return true;
        }
    }
    return false;
}

// GoogleTest makes a new fixture for each test, so every test has its own simulator and host. The
// simulator is declared first and is therefore up before the host is made. The expected values
// come from state, a separate copy of the example state.
class NorvoctlReadsTest : public ::testing::Test {
  protected:
    // `show SYSTEM all --json`, which must succeed.
    json ShowAll() {
        // An ASSERT would return without a value, which does not compile in a function that
        // returns JSON; hence EXPECT, and a parse that throws if stdout is not a document.
        const Outcome run = host({"show", kSerial, "all", "--json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.Document();
    }

    RunningSimulator simulator;
    Host host;
    // Const, so that looking up a key cannot add it to the expected state.
    const json state = ExampleState();
};

// Besides the columns, this test guards the password: it must show neither in plain form nor as
// stored in the inventory.
TEST_F(NorvoctlReadsTest, NasListsTheInventoryOneARowAndNeverThePassword) {
    const Outcome text = host({"nas"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_TRUE(
        HasLine(text.out, "  SYSTEM +SERIAL +MODEL +FIRMWARE +MASTERIP +PORT +PROTOCOL +USER"))
        << text.out;
    EXPECT_TRUE(HasLine(text.out,
                        "  ZARN:ZN2024A0001  ZN2024A0001  ZN-4800  nas-simulator  "
                        "192\\.0\\.2\\.10  443  +https  +admin"))
        << text.out;

    const Outcome run = host({"nas", "--json"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // at(0) throws on an empty list, so a missing entry fails the test here.
    const json nas = run.Document()["NasList"].at(0);
    EXPECT_EQ(nas["systemName"], kSystemName);
    EXPECT_EQ(nas["SerialNumber"], kSerial);
    EXPECT_EQ(nas["ModelName"], "ZN-4800");
    // The whole object is compared, so an additional member, such as a password, fails the test
    // too.
    EXPECT_EQ(nas["connectionInfo"], json({{"MasterIP", kMasterIP},
                                           {"Port", 443},
                                           {"HttpsEnabled", true},
                                           {"Username", "admin"}}));
    // Both streams of both runs are searched, as a secret in a log line on stderr would be a leak
    // as well.
    for (const Outcome& each : {text, run}) {
        EXPECT_EQ((each.out + each.err).find(ExamplePassword()), std::string::npos);
        EXPECT_EQ((each.out + each.err).find(ExampleEntry().storedPassword), std::string::npos);
    }
}

TEST_F(NorvoctlReadsTest, CheckFindsTheNasByNameSerialOrAddressAndReportsOk) {
    // The first element spells out its type, from which the type of the list is deduced; the
    // braced ones after it are converted. Being empty, it also stands for a check without names,
    // which covers the whole inventory.
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{}, {kSystemName}, {kSerial}, {kMasterIP}}) {
        std::vector<std::string> args{"check"};
        args.insert(args.end(), names.begin(), names.end());
        const Outcome text = host(args);
        EXPECT_EQ(text.exitCode, 0) << text.err;
        // The time differs from run to run, so just its form is checked.
        EXPECT_TRUE(HasLine(text.out, "  ZARN:ZN2024A0001  192\\.0\\.2\\.10  OK  +[0-9]+ ms"))
            << text.out;

        args.push_back("--json");
        const Outcome run = host(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const json document = run.Document();
        EXPECT_EQ(document["ok"], true);
        // The inventory holds one unit, so each way of naming it must give one check. The ASSERT
        // stops the test before the lines below index into an empty list.
        ASSERT_EQ(document["checks"].size(), 1u);
        EXPECT_EQ(document["checks"][0]["systemName"], kSystemName);
        EXPECT_EQ(document["checks"][0]["result"], "OK");
        EXPECT_TRUE(document["checks"][0]["milliseconds"].is_number());
        // A check that passed still has the error member, with null in it.
        EXPECT_TRUE(document["checks"][0]["error"].is_null());
    }
}

// Starts from the simulator's objects and looks each up in the output by its identifier, so the
// order of the shown lists does not matter. Find reports an object that is not shown.
TEST_F(NorvoctlReadsTest, StorageReadsMatchTheSimulatorState) {
    const json shown = ShowAll();
    for (const json& lun : state["luns"]) {
        const json read = Find(shown["luns"], "lunIndex", lun["lunIndex"]);
        EXPECT_EQ(read["lunName"], lun["lunName"]);
        EXPECT_EQ(read["lunType"], lun["lunType"]);
        EXPECT_EQ(read["poolID"], lun["poolID"]);
        EXPECT_EQ(read["lunCapacity"], lun["lunCapacity"]);
        EXPECT_EQ(read["isThinProvision"], lun["isThinProvision"]);
        // A LUN that is mapped to no target may lack the list in the state, but is shown with an
        // empty one.
        EXPECT_EQ(read["lunTargetList"], lun.value("lunTargetList", json::array()));
        // The state's lunStatus 3 is read as 0, and reported OK.
        EXPECT_EQ(read["lunStatus"], 0);
        EXPECT_EQ(read["OperationalStatus"], 2);
    }
    for (const json& pool : state["pools"]) {
        // Pools are shown twice, in their own list and inside the enclosure, and both must carry
        // the same values.
        for (const char* what : {"pools", "enclosure"}) {
            const json& pools =
                std::string(what) == "pools" ? shown[what] : shown[what]["poolList"];
            const json read = Find(pools, "poolID", pool["poolID"]);
            for (const char* key :
                 {"poolName", "poolOwner", "poolUuid", "poolCapacity", "poolFreesize"}) {
                EXPECT_EQ(read[key], pool[key]) << what << " " << key;
            }
            EXPECT_EQ(read["OperationalStatus"], 2);
        }
    }
    for (const json& raid : state["raidGroups"]) {
        const json read = Find(shown["raid"], "raidId", raid["raidId"]);
        EXPECT_EQ(read["raidLevel"], raid["raidLevel"]);
        EXPECT_EQ(read["pdList"], raid["pdList"]);
        // The service sends each list as one comma-separated text: an empty
        // one is read as one empty entry.
        EXPECT_EQ(read["spareHdList"],
                  raid["spareHdList"].empty() ? json({""}) : raid["spareHdList"]);
    }
    // Volumes are passed on unchanged, so the whole list is compared, order and members included.
    EXPECT_EQ(shown["volumes"], state["volumes"]);
    // The device read is checked by its counts; the disks themselves are compared below through
    // the disks read, which adds drive and health data.
    EXPECT_EQ(shown["device"]["diskList"].size(), state["disks"].size());
    EXPECT_EQ(shown["device"]["raidList"].size(), state["raidGroups"].size());
    for (const json& disk : state["disks"]) {
        const json read = Find(shown["disks"], "hdNo", disk["hdNo"]);
        EXPECT_EQ(read["capacityBytes"], disk["capacityBytes"]);
        EXPECT_EQ(read["pdType"], disk["pdType"]);
        EXPECT_EQ(read["driveInfo"]["model"], disk["model"]);
        EXPECT_EQ(read["driveInfo"]["serial"], disk["serial"]);
        // A disk without a healthSummary in the state counts as 0.
        EXPECT_EQ(read["diskHealth"]["Summary"], disk.value("healthSummary", 0));
        // A disk with hdStatus 6 must be reported as 19, which the device table prints as "19
        // Relocating"; other values, or none, must give 2, printed as "2 OK".
        EXPECT_EQ(read["OperationalStatus"], disk.value("hdStatus", 0) == 6 ? 19 : 2);
    }
}

// Checks the targets against the state, and then the lists derived from them: the targets that can
// be used and the initiators gathered from the access lists.
TEST_F(NorvoctlReadsTest, IscsiReadsMatchTheStateAndTheHelpers) {
    const json shown = ShowAll();
    const json& portal = state["iscsiPortal"];
    EXPECT_EQ(shown["targets"]["iscsiPortal"]["servicePort"], 3260);
    // A set, because the same initiator may be on the access lists of several targets but is
    // expected once.
    std::set<std::string> initiators;
    for (const json& target : state["targets"]) {
        const json read =
            Find(shown["targets"]["targetListInfo"], "targetName", target["targetName"]);
        EXPECT_EQ(read["targetIndex"], target["targetIndex"]);
        EXPECT_EQ(read["targetOwner"], target["targetOwner"]);
        EXPECT_EQ(read["targetAclList"], target["targetAclList"]);
        // A target's full name is the portal's prefix, the target's name and the portal's postfix,
        // in that order. The two controllers then add .sca and .scb, so one target has two IQNs.
        const std::string iqn = portal["targetIQNPrefix"].get<std::string>() +
                                target["targetName"].get<std::string>() +
                                portal["targetIQNPostfix"].get<std::string>();
        EXPECT_EQ(read["targetIqns"], json({iqn + ".sca", iqn + ".scb"}));
        for (const std::string entry : target["targetAclList"]) {
            if (entry != kDefaultIqn) {
                initiators.insert(entry);
            }
        }
    }
    // The names may repeat while the ids do not: three names, with vmware twice, stand beside the
    // two ids 0 and 1.
    EXPECT_EQ(shown["targets"]["exploitableTargets"], json({"vmware", "vmware", "backup"}));
    EXPECT_EQ(shown["targets"]["exploitableTargetIds"], json({0, 1}));

    EXPECT_EQ(shown["initiators"]["defaultInitiatorIqn"], kDefaultIqn);
    std::set<std::string> listed;
    for (const json& initiator : shown["initiators"]["initiators"]) {
        listed.insert(initiator["iqn"].get<std::string>());
    }
    // Comparing the sets finds an initiator that is missing as well as one that should not be
    // there, such as the default entry.
    EXPECT_EQ(listed, initiators);
    // One initiator is checked in full, since the sets above compare nothing but the IQNs.
    const json esx01 =
        Find(shown["initiators"]["initiators"], "iqn", "iqn.1998-01.com.example:esx01");
    EXPECT_EQ(esx01["alias"], "esx01");
    EXPECT_EQ(esx01["targets"], json({"vmware"}));
}

TEST_F(NorvoctlReadsTest, SystemReadsMatchTheState) {
    const json shown = ShowAll();
    EXPECT_EQ(shown["systemName"], kSystemName);
    EXPECT_EQ(shown["system"]["serialNumber"], state["system"]["serialNumber"]);
    EXPECT_EQ(shown["system"]["internalModelName"], state["system"]["internalModelName"]);
    EXPECT_EQ(shown["system"]["controllers"], json({"SCA", "SCB"}));
    const json& limit = state["modelLimit"];
    // These limits are compared number for number in the units of the state; scaling to GiB or PiB
    // is left to the text tables.
    for (const char* key : {"maxPoolNum", "maxPoolSize", "maxVolNum", "maxVolSize", "minVolSize",
                            "maxCacheVolSize", "minCacheVolSize"}) {
        EXPECT_EQ(shown["limits"][key], limit[key]) << key;
    }
    // Features are shown as a list of names, and this comparison also fixes their order.
    EXPECT_EQ(shown["limits"]["features"], json({"FlexibleVolume", "Snapshot"}));
    for (const json& port : state["networkPorts"]) {
        const json read =
            Find(shown["network"]["interfaces"], "interfaceName", port["interfaceName"]);
        EXPECT_EQ(read["macAddress"], port["macAddress"]);
        EXPECT_EQ(read["ipv4Info"]["ip"], port["ip"]);
        // A port without a status in the state counts as 1, which is up; another value must be
        // shown as false.
        EXPECT_EQ(read["status"], port.value("status", 1) == 1);
        // The state has no switch for IPv6: the presence of the ipv6 member is what must turn it
        // on.
        EXPECT_EQ(read["ipv6Info"]["enabled"], port.contains("ipv6"));
    }
    EXPECT_EQ(shown["bindings"]["enableServBind"], true);
    // Pairs that begin with a text make this a JSON object, not a list of lists. The table test
    // below has the same three ports as "- on on".
    EXPECT_EQ(shown["bindings"]["serviceList"]["iSCSI"],
              json({{"eth0", false}, {"eth1", true}, {"eth2", true}}));
}

// Checks for every WHAT the title and one chosen row, then uses the same outputs to check what
// "show all" prints. The numbers in the rows belong to the example state, so a change there has to
// be followed here.
TEST_F(NorvoctlReadsTest, EachWhatPrintsItsTitleAndAlignedRows) {
    const struct {
        const char* what;
        const char* title;
        const char* line;
    } cases[] = {
        {"system", "the system identity", "  controllers +SCA SCB"},
        {"device", "the device \\(disks and RAID groups\\)",
         "  6 +SAS +3\\.64 TiB +7200 +ZS05 +6 +19 Relocating +no +no +no"},
        {"limits", "the model limits", "  volumes +128 +1\\.00 GiB +1\\.00 PiB"},
        {"network", "the network ports",
         "  2 +eth2 +24:5e:be:00:10:03 +down +no +10\\.10\\.2\\.20 +255\\.255\\.255\\.0 +-"},
        {"bindings", "the service bindings", "  iSCSI +- +on +on"},
        {"pools", "the pools",
         "  P1 +Pool-1 +SCA +10\\.92 TiB +9\\.43 TiB +0 +2 OK +1 +3f6c2a10-.*"},
        {"raid", "the RAID groups", "  2 +1 +5 6 +7 +P2"},
        {"volumes", "the volumes", "  /Backup +P2"},
        {"luns", "the LUNs", "  3 +scratch +block +P2 +- +100\\.00 GiB +thin +512 +- +0 +2 OK"},
        {"disks", "the disks with their drive and health",
         "  10 +SSD +894\\.25 GiB +2 OK +1 +Zarn Flash +ZF960 +ZF96000203"},
        {"enclosure", "the enclosure \\(pools and their RAID groups\\)",
         "  pool P2 Pool-2, 3\\.64 TiB, 2 OK"},
        {"targets", "the iSCSI targets",
         "  exploitable targets +vmware vmware backup \\(target ids 0 1\\)"},
        {"initiators", "the iSCSI initiators",
         "  iqn\\.1998-01\\.com\\.example:esx02 +esx02 +vmware"},
    };
    // Collects the outputs in the order of the cases, which therefore has to be the order in which
    // "show all" prints its parts.
    std::string all;
    for (const auto& c : cases) {
        const Outcome run = host({"show", kSerial, c.what});
        // Stops at the first failed run, as the collected text would be incomplete and the last
        // comparison would say nothing useful.
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.err;
        // The title is looked for in the first line alone, so it cannot be found further down by
        // chance.
        EXPECT_TRUE(HasLine(run.out.substr(0, run.out.find('\n')),
                            "ZARN:ZN2024A0001: " + std::string(c.title)))
            << run.out;
        EXPECT_TRUE(HasLine(run.out, c.line)) << c.what << ":\n" << run.out;
        // A newline goes between two outputs but not before the first, so the expected text starts
        // with the first title.
        all += (all.empty() ? "" : "\n") + run.out;
    }
    // Names the unit by its address where the cases used the serial: the output must be the same
    // to the byte, titles included, since they show the system name and not what was typed.
    const Outcome run = host({"show", kMasterIP, "all"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, all);
}

}  // namespace
}  // namespace zarn::norvoctl::testing
