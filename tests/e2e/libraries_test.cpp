// The road of a CIM provider through both libraries against nas-simulator:
// a CIM object path leads to the NAS of the inventory and its logged-in
// client; reads map to the providers' values; writes are seen by later reads
// and undone; refusals reach the provider as the libraries' exceptions.
//
// Each test starts a simulator of its own and writes an inventory whose NAS
// has an address of its own: the library keeps one client per address for
// the life of the process, and a client registered with an earlier simulator
// would name no registration at a new one.

#include <CmpiObjectPath.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dorvi/dorvi.h>
#include <norvo/norvo.h>

#include "inventory_writer.h"
#include "simulator/simulator_process.h"

namespace zarn::e2e {
namespace {

using norvo::ControllerId;
using simulator::testing::ExamplePassword;
using simulator::testing::ExampleState;
using simulator::testing::RunningSimulator;

constexpr uint64_t kGiB = 1073741824;
// The part after the colon is the serial number by which the NAS is found in the inventory.
constexpr char kSystemName[] = "ZARN:ZN2024A0001";
// A second NAS of the inventory whose stored password is not the NAS's.
constexpr char kWrongPasswordSystem[] = "ZARN:ZN2024B0002";
// This is also the sole entry in the access list of a newly created target.
constexpr char kDefaultIqn[] = "iqn.2004-04.com.zarn:all:iscsi.default.ffffff";
// A target's name, a suffix shared by the targets checked here, and .sca or .scb for the
// controller follow this prefix.
constexpr char kIqnPrefix[] = "iqn.2004-04.com.zarn:zn-4800:iscsi.";

// The committed example: it gives no password, so the simulator takes it
// from the environment.
nlohmann::json StateWithoutPassword() {
    nlohmann::json state = ExampleState();
    state["credentials"].erase("password");
    return state;
}

// Writes NasInfoList.xml into the data folder that the registry file names.
// Each write gets a later modification time than the one before, so that the
// library reads the file again even within one clock tick.
void WriteInventory(const std::vector<examples::InventoryEntry>& entries) {
    // Static, so the time keeps rising across the tests of one process. If the last file got time
    // T and the new one is also stamped T, it is moved to T + 1 s.
    static std::filesystem::file_time_type lastTime;
    const std::filesystem::path file =
        std::filesystem::path(dorvi::util::GetProgramDataPath()) / "NasInfoList.xml";
    // The stream is a temporary that closes at the end of this statement. Were it still open
    // below, a late flush could overwrite the time that is set there.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << examples::InventoryXml(entries);
    const auto written = std::filesystem::last_write_time(file);
    lastTime = std::max(written, lastTime + std::chrono::seconds(1));
    std::filesystem::last_write_time(file, lastTime);
}

// Builds the kind of path a provider receives; SystemName is the key that leads to the NAS,
// whatever the class.
CmpiObjectPath PathOf(const char* className, const std::string& systemName) {
    CmpiObjectPath path("root/zarn", className);
    path.setKey("SystemName", CmpiData(systemName.c_str()));
    return path;
}

// Password and simulator are members, so they are ready before SetUp runs, and the simulator lives
// until the test is over. SetUp then writes an inventory of two NAS, both made from the same state
// and password as the simulator.
class ProviderRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Counts up across the tests of the process, from 11 for the first. It is used as the last
        // part of an IPv4 address, so it must stay below 256.
        static int nextHost = 10;
        ++nextHost;
        masterIP = "192.0.2." + std::to_string(nextHost);
        examples::InventoryEntry nas =
            examples::EntryFromState(StateWithoutPassword(), password, masterIP);
        // Differs from the first NAS in address, serial number and stored password. The password
        // is properly encoded but wrong, so the refusal comes from the login and not from
        // decoding.
        examples::InventoryEntry wrong = examples::EntryFromState(
            StateWithoutPassword(), password, "198.51.100." + std::to_string(nextHost));
        wrong.controllerSerials = {"ZN2024B0002"};
        wrong.storedPassword = examples::EncodePassword("not-" + password);
        // Both entries go in one call, because each write replaces the whole file.
        WriteInventory({nas, wrong});
    }

    // Takes the provider's own way to the client, so a test's first call also covers the inventory
    // lookup and the login. Later calls in the same test get the same client back.
    norvo::Norvo& Client() {
        return dorvi::util::GetNorvo(PathOf("ZARN_StorageConfigurationService", kSystemName));
    }

    // Must stay above simulator, whose initializer reads it.
    const std::string password = ExamplePassword();
    RunningSimulator simulator{
        StateWithoutPassword(), {"--quiet"}, {"NAS_SIMULATOR_PASSWORD=" + password}};
    std::string masterIP;
};

// --- From an object path to the NAS and its client ---

TEST_F(ProviderRoadTest, AnObjectPathLeadsToTheNasAndOneLoggedInClient) {
    const dorvi::Nas& nas = dorvi::util::GetNas(PathOf("ZARN_StoragePool", kSystemName));
    EXPECT_EQ(nas.SerialNumber, "ZN2024A0001");
    EXPECT_EQ(nas.connectionInfo.MasterIP, masterIP);
    EXPECT_EQ(dorvi::util::GetSystemName(nas), kSystemName);

    norvo::Norvo& client = Client();
    // Compares addresses, not contents: paths of two different classes with one SystemName must
    // share a single client.
    EXPECT_EQ(&dorvi::util::GetNorvo(PathOf("ZARN_StorageVolume", kSystemName)), &client);
    const norvo::SystemInfo system = client.GetSystemInfo();
    EXPECT_EQ(system.serialNumber, nas.SerialNumber);
    EXPECT_EQ(system.controllers,
              (std::vector<ControllerId>{ControllerId::ControllerA, ControllerId::ControllerB}));
}

TEST_F(ProviderRoadTest, AWrongStoredPasswordIsRefusedAndNoClientIsKept) {
    const CmpiObjectPath path = PathOf("ZARN_StorageConfigurationService", kWrongPasswordSystem);
    // The second attempt is the real check: had the first left its client behind, that client
    // would now be returned without a login and without an exception.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            dorvi::util::GetNorvo(path);
            ADD_FAILURE() << "a client with a wrong password was handed out";
        } catch (const norvo::NorvoException& e) {
            EXPECT_EQ(e.method, "zarnRemoteAPI.login");
            EXPECT_EQ(e.resultCode, 2);
        }
    }
    // The failed logins must not disturb the other NAS of the same inventory.
    EXPECT_EQ(Client().GetSystemInfo().serialNumber, "ZN2024A0001");
}

// --- Reads, as the provider helpers see them ---

TEST_F(ProviderRoadTest, StatesMapToOperationalStatusValues) {
    norvo::Norvo& client = Client();
    const norvo::Enclosure enclosure = client.GetEnclosure();
    // Pools are looked up by their ID, and the owner comes back as text, not as a ControllerId.
    EXPECT_EQ(dorvi::util::FindPool(enclosure.poolList, "P2").poolOwner, "SCB");
    EXPECT_EQ(dorvi::util::GetOperationalStatus(dorvi::util::FindPool(enclosure.poolList, "P1")),
              2);

    // The state's lunStatus 3 arrives as 0: OK.
    const std::vector<norvo::LunInfo> luns = client.GetLunList();
    EXPECT_EQ(dorvi::util::FindLun(luns, 3).lunName, "scratch");
    EXPECT_EQ(dorvi::util::GetOperationalStatus(dorvi::util::FindLun(luns, 3)), 2);

    std::vector<int32_t> diskStatus;
    for (const norvo::DiskInfo& disk : client.GetDeviceInfo().diskList) {
        diskStatus.push_back(dorvi::util::GetOperationalStatus(disk.hdStatus));
    }
    // The order is that of diskList, so the sixth disk is the one with a status other than OK.
    EXPECT_EQ(diskStatus, (std::vector<int32_t>{2, 2, 2, 2, 2, 19, 2, 2, 2, 2}));
}

TEST_F(ProviderRoadTest, IscsiNamesAndSelectionsComeFromTheNasRecords) {
    norvo::Norvo& client = Client();
    const norvo::IscsiInfo iscsi = client.GetIscsiAllInfo();
    // Ends the test here if the count is wrong, since the second target is indexed next.
    ASSERT_EQ(iscsi.targetListInfo.size(), 2u);
    const norvo::TargetInfo& backup = iscsi.targetListInfo[1];
    EXPECT_EQ(dorvi::util::GetTargetIqns(backup),
              (std::array<std::string, 2>{std::string(kIqnPrefix) + "backup.4a9c1e.sca",
                                          std::string(kIqnPrefix) + "backup.4a9c1e.scb"}));
    // The alias is the text after the last colon of the IQN, and of the target's two names the
    // .scb one is used.
    EXPECT_EQ(dorvi::util::GetInitiatorIqnAlias(backup), "iscsi.backup.4a9c1e.scb");
    EXPECT_EQ(dorvi::util::GetDefaultInitiatorIqn(iscsi), kDefaultIqn);

    // A target appears once for each initiator let in besides the default one: vmware twice for
    // esx01 and esx02, backup once for backup-srv01. The ID set below folds the repeats into {0,
    // 1}.
    const std::vector<norvo::TargetInfo*> exploitable = dorvi::util::GetExploitableTargets(iscsi);
    std::vector<std::string> names;
    for (const norvo::TargetInfo* target : exploitable) {
        names.push_back(target->targetName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"vmware", "vmware", "backup"}));
    EXPECT_EQ(dorvi::util::TargetListToTargetIdSet(exploitable), (std::set<uint32_t>{0, 1}));
    // An empty alias selects every initiator; a given one selects by the part after the colon, as
    // esx02 does below.
    EXPECT_EQ(
        dorvi::util::GetInitiatorIqnSet(client, iscsi, ""),
        (std::set<std::string>{"iqn.1991-05.com.example:backup-srv01",
                               "iqn.1998-01.com.example:esx01", "iqn.1998-01.com.example:esx02"}));
    EXPECT_EQ(dorvi::util::GetInitiatorIqnSet(client, iscsi, "esx02"),
              (std::set<std::string>{"iqn.1998-01.com.example:esx02"}));
}

// --- Writes, read back and undone ---

TEST_F(ProviderRoadTest, ALunIsCreatedResizedMappedAndDeletedWithItsPoolSpace) {
    norvo::Norvo& client = Client();
    // The baseline for the pool checks below; the last of them expects exactly this value again.
    const uint64_t freeBefore = client.GetPoolInfo("P1").poolFreesize;
    norvo::LunInfo request;
    request.lunName = "e2e-lun";
    request.poolID = "P1";
    request.lunCapacity = 10 * kGiB;
    request.sectorSize = 4096;
    const uint32_t index = client.CreateLun(request);
    // The example state has four LUNs, and the new one gets the next index after 0 to 3.
    EXPECT_EQ(index, 4u);
    {
        const std::vector<norvo::LunInfo> luns = client.GetLunList();
        const norvo::LunInfo& lun = dorvi::util::FindLun(luns, index);
        EXPECT_EQ(lun.lunName, "e2e-lun");
        EXPECT_EQ(lun.lunCapacity, 10 * kGiB);
        // The request calls it sectorSize, while the record read back gives the same number as
        // blockSize.
        EXPECT_EQ(lun.blockSize, 4096u);
        EXPECT_EQ(client.GetPoolInfo("P1").poolFreesize, freeBefore - 10 * kGiB);
    }

    // The edit starts from the full record as the NAS reports it, and just the capacity is
    // changed.
    norvo::LunInfo resize = client.GetLunInfo(index);
    // The product is formed first, in 64 bits: 26843545600 / 2 = 13421772800 bytes. Writing 25 / 2
    // first would cut it to 12 GiB.
    resize.lunCapacity = 25 * kGiB / 2;  // 12.5 GiB: the fraction is sent
    client.EditIscsiLunCapacity(resize);
    EXPECT_EQ(client.GetLunInfo(index).lunCapacity, 25 * kGiB / 2);
    // The new size replaces the old one in the pool's account: 12.5 GiB are taken in total, not 10
    // + 12.5.
    EXPECT_EQ(client.GetPoolInfo("P1").poolFreesize, freeBefore - 25 * kGiB / 2);

    client.MapLunToTarget(static_cast<int32_t>(index), 1);
    EXPECT_EQ(client.GetLunInfo(index).lunTargetList, (std::vector<uint32_t>{1}));
    // The mapping is checked from both sides. Target 1 already had LUNs 1 and 2, and the new index
    // is added at the end; at throws if the map has no target 1.
    EXPECT_EQ(dorvi::util::GetTargetMap(client.GetIscsiAllInfo()).at(1)->mappedLunIDList,
              (std::vector<uint32_t>{1, 2, index}));

    // The steps are undone in reverse: first the mapping, then the LUN.
    client.UnmapLunFromTarget(static_cast<int32_t>(index), 1);
    EXPECT_EQ(client.GetLunInfo(index).lunTargetList, (std::vector<uint32_t>{}));
    client.DeleteIscsiLun(static_cast<int32_t>(index));
    EXPECT_EQ(client.GetPoolInfo("P1").poolFreesize, freeBefore);
    const std::vector<norvo::LunInfo> luns = client.GetLunList();
    EXPECT_EQ(luns.size(), 4u);
    // A missing LUN is reported by an exception, so callers of FindLun have no null result to
    // check.
    EXPECT_THROW(dorvi::util::FindLun(luns, index), dorvi::Exception);
}

TEST_F(ProviderRoadTest, AnInitiatorNamedByAnObjectPathIsLetInAndOut) {
    norvo::Norvo& client = Client();
    // This path names an initiator, not a NAS, so it has a StorageID key in place of SystemName.
    CmpiObjectPath hardwareId("root/zarn", "ZARN_StorageHardwareID");
    hardwareId.setKey("StorageID", CmpiData("iqn.1998-01.com.example:e2e-host"));
    // The alias is cut from the IQN after its colon, while GetString below returns the IQN whole;
    // the call that lets the initiator in needs both.
    const std::string alias = dorvi::util::GetInitiatorIqnAlias(hardwareId, "StorageID");
    EXPECT_EQ(alias, "e2e-host");
    const std::string iqn = dorvi::cmpi::GetString(hardwareId, "StorageID");

    client.AddTargetInitByIqnWithAlias("backup", iqn, alias);
    norvo::IscsiInfo iscsi = client.GetIscsiAllInfo();
    EXPECT_EQ(iscsi.targetListInfo[1].targetAclList,
              (std::vector<std::string>{"iqn.1991-05.com.example:backup-srv01", iqn}));
    EXPECT_EQ(dorvi::util::GetInitiatorIqnSet(client, iscsi, alias), (std::set<std::string>{iqn}));
    // One more than the three entries of the example, since backup now lets in two initiators.
    EXPECT_EQ(dorvi::util::GetExploitableTargets(iscsi).size(), 4u);

    client.DeleteIscsiAcl("backup", iqn);
    // The records are a copy taken at the time of the call, so the deletion shows up only after
    // reading them again.
    iscsi = client.GetIscsiAllInfo();
    EXPECT_EQ(iscsi.targetListInfo[1].targetAclList,
              (std::vector<std::string>{"iqn.1991-05.com.example:backup-srv01"}));
    // An alias that matches nobody gives an empty set and no exception.
    EXPECT_EQ(dorvi::util::GetInitiatorIqnSet(client, iscsi, alias), (std::set<std::string>{}));
}

TEST_F(ProviderRoadTest, ANewTargetHasItsIqnPairAndOnlyTheDefaultInitiator) {
    norvo::Norvo& client = Client();
    const norvo::TargetInfo created = client.CreateTarget("e2e", ControllerId::ControllerB, true);
    EXPECT_EQ(created.targetOwner, ControllerId::ControllerB);
    // Both controllers get a name, although the target belongs to ControllerB.
    EXPECT_EQ(dorvi::util::GetTargetIqns(created),
              (std::array<std::string, 2>{std::string(kIqnPrefix) + "e2e.4a9c1e.sca",
                                          std::string(kIqnPrefix) + "e2e.4a9c1e.scb"}));
    const norvo::IscsiInfo iscsi = client.GetIscsiAllInfo();
    // Looked up by the index the NAS gave it, so the test does not depend on its place in the
    // list.
    const norvo::TargetInfo* target = dorvi::util::GetTargetMap(iscsi).at(created.targetIndex);
    EXPECT_EQ(target->targetAclList, (std::vector<std::string>{kDefaultIqn}));
    // The count stays at the example's three because the default initiator does not make a target
    // exploitable.
    EXPECT_EQ(dorvi::util::GetExploitableTargets(iscsi).size(), 3u);  // not the new one
}

// --- Refusals ---

// The client's own checks read the NAS: the names and the free space are the
// simulator's.
TEST_F(ProviderRoadTest, ALunThatCannotBeMadeIsRefusedBeforeItIsSent) {
    norvo::Norvo& client = Client();
    const uint64_t freeP2 = client.GetPoolInfo("P2").poolFreesize;
    // Each row breaks one rule: a name already taken, with a size of 1 GiB, and an unused name
    // with a size one byte above the free space, the smallest that cannot fit.
    const struct {
        std::string name;
        uint64_t size;
        std::string message;
    } cases[] = {
        {"vm-store", kGiB, "Duplicate lun name: vm-store"},
        {"too-big", freeP2 + 1,
         "The request size (" + std::to_string(freeP2 + 1) +
             " bytes) is larger than the pool available space (" + std::to_string(freeP2) +
             " bytes)"},
    };
    for (const auto& c : cases) {
        norvo::LunInfo request;
        request.lunName = c.name;
        request.poolID = "P2";
        request.lunCapacity = c.size;
        try {
            client.CreateLun(request);
            ADD_FAILURE() << c.name << " was created";
        } catch (const norvo::NorvoException& e) {
            ADD_FAILURE() << c.name << " was sent: " << e.what();
        } catch (const norvo::Exception& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
    EXPECT_EQ(client.GetLunList().size(), 4u);
}

TEST_F(ProviderRoadTest, RefusalsOfTheServiceArriveAsNorvoExceptions) {
    norvo::Norvo& client = Client();
    // The calls are wrapped in lambdas so that they run inside the try block of the loop, not
    // while the table is built.
    const struct {
        std::function<void()> call;
        std::string method;
        int32_t code;
    } cases[] = {
        {[&] { client.DeleteIscsiLun(99); }, "zarnRemoteAPI.deleteIscsiLun", 3},
        {[&] { client.MapLunToTarget(0, 42); }, "zarnRemoteAPI.mapLuntoTarget", 3},
        {[&] { client.RemovePool("P1"); }, "zarnRemoteAPI.removePool", 6},
        {[&] { client.DeleteIscsiAcl("backup", "iqn.1998-01.com.example:nobody"); },
         "zarnRemoteAPI.deleteIscsiAcl", 3},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.method << " succeeded";
        } catch (const norvo::NorvoException& e) {
            EXPECT_EQ(e.method, c.method);
            EXPECT_EQ(e.resultCode, c.code) << e.what();
            // The wording is left open; the provider just needs some text to show.
            EXPECT_FALSE(e.resultMessage.empty()) << c.method;
        }
    }
    // None of the refused calls may have changed the LUN list.
    EXPECT_EQ(client.GetLunList().size(), 4u);
}

TEST_F(ProviderRoadTest, AnUnknownSystemNameIsNotInTheInventory) {
    try {
        dorvi::util::GetNorvo(PathOf("ZARN_StorageVolume", "ZARN:ZN9999"));
        ADD_FAILURE() << "an unknown NAS was found";
    } catch (const dorvi::Exception& e) {
        // The message names the serial number without the ZARN: prefix, which shows that the name
        // was split before the search.
        EXPECT_STREQ(e.what(), "Cannot find any NAS with the serial number = ZN9999");
    }
}

// --- The stored passwords the inventory above holds ---

TEST(InventoryWriter, StoresPasswordsInTheFormTheLibraryDecodes) {
    // One, two and three characters cover the three base64 endings, with two, one and no padding
    // signs, and an empty password stays empty.
    const struct {
        std::string password;
        std::string stored;
    } cases[] = {
        {"", ""},
        {"A", "Fw=="},
        {"Ab", "Fxc="},
        {"Abc", "FxcR"},
        {"Adm1n-Passw0rd/For.NAS#2024", "FxFuFNFTIp9uAuCsRusiJt5ahKkvGg8Jo49Q"},
        {"0123456789abcdefghij", "ZkRAVlgVfVhVSQBOQygRAgZGPx8="},  // the key used again
    };
    for (const auto& c : cases) {
        EXPECT_EQ(examples::EncodePassword(c.password), c.stored) << c.password;
    }
}

}  // namespace
}  // namespace zarn::e2e
