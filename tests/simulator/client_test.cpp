// The client library against the simulator: every read operation of Norvo
// decodes the simulator's replies, and registration works both ways.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "simulator/simulator_process.h"

namespace zarn::simulator::testing {
namespace {

using norvo::ControllerId;

// Runs the real client library against a simulator process and checks decoded fields against the
// example NAS that the process serves. The fixture gives each test its own simulator and a client
// with the right password; SetUp registers and logs in, the body reads, and TearDown releases, so
// Init must succeed before a read means anything. The last test stands outside the fixture,
// because it needs a login that fails and a release that throws.
class ClientOverSimulatorTest : public ::testing::Test {
  protected:
    void SetUp() override { client->Init(); }
    // Runs even when an ASSERT has ended the body early, so the registration is given back in that
    // case too.
    void TearDown() override { client->Release(); }

    // Declared before the client on purpose: members are built in this order and destroyed in
    // reverse, so the service outlives the client that talks to it.
    RunningSimulator simulator;
    std::unique_ptr<norvo::Norvo> client =
        norvo::NorvoFactoryXmlRpc("10.0.0.1", 8080, norvo::Protocol::Http, "admin",
                                  ExamplePassword())
            .CreateNorvo();
};

TEST_F(ClientOverSimulatorTest, SystemAndHardwareReadsDecode) {
    const norvo::SystemInfo system = client->GetSystemInfo();
    EXPECT_EQ(system.serialNumber, "ZN2024A0001");
    EXPECT_EQ(system.modelType, norvo::ModelType::Listed);
    EXPECT_EQ(system.controllers,
              (std::vector<ControllerId>{ControllerId::ControllerA, ControllerId::ControllerB}));

    const norvo::ModelLimit limits = client->GetModelLimit();
    EXPECT_EQ(limits.features, (std::set<norvo::ModelFeature>{norvo::ModelFeature::FlexibleVolume,
                                                              norvo::ModelFeature::Snapshot}));
    // 1125899906842624 is 2 to the power of 50, so a decoder that went through 32 bits would fail
    // here.
    EXPECT_EQ(limits.maxVolSize, 1125899906842624u);

    const norvo::DeviceInfo device = client->GetDeviceInfo();
    // ASSERT and not EXPECT, because the lines below index up to element 7, and reading past a
    // shorter list is undefined.
    ASSERT_EQ(device.diskList.size(), 10u);
    EXPECT_EQ(device.diskList[5].hdStatus, norvo::DiskStatus::Relocating);
    EXPECT_FALSE(device.diskList[0].isCreatable);
    EXPECT_TRUE(device.diskList[7].isCreatable);
    ASSERT_EQ(device.raidList.size(), 2u);
    EXPECT_EQ(device.raidList[1].spareHdList, std::vector<std::string>{"7"});

    EXPECT_EQ(client->GetDiskHealth("10").Summary, 1);
    EXPECT_EQ(client->GetDriveInfo("1").serial, "ZE4K0000101");
}

TEST_F(ClientOverSimulatorTest, StorageReadsDecode) {
    const norvo::Enclosure enclosure = client->GetEnclosure();
    ASSERT_EQ(enclosure.poolList.size(), 2u);
    const norvo::PoolInfo& p1 = enclosure.poolList[0];
    EXPECT_EQ(p1.poolName, "Pool-1");
    ASSERT_EQ(p1.poolRaidInfo.size(), 1u);
    EXPECT_EQ(p1.poolRaidInfo[0].pdList, (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(p1.poolRaidInfo[0].raidLevel, 5);

    const norvo::PoolInfo p2 = client->GetPoolInfo("P2");
    // Far above 4294967295, the largest 32-bit value, so a shortened byte count cannot pass.
    EXPECT_EQ(p2.poolFreesize, 3249167753216u);
    EXPECT_DOUBLE_EQ(p2.lunMetaReserveRatio, 0.01);

    const std::vector<norvo::VolumeInfo> volumes = client->GetVolsInfo();
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[1].volPath, "/Backup");

    const std::vector<norvo::LunInfo> luns = client->GetLunList();
    ASSERT_EQ(luns.size(), 4u);
    EXPECT_EQ(luns[2].lunType, 1);
    EXPECT_EQ(luns[3].lunStatus, 0);  // sent as 3
    EXPECT_EQ(client->GetLunInfo(1).lunTargetList, (std::vector<uint32_t>{0, 1}));
}

TEST_F(ClientOverSimulatorTest, IscsiAndNetworkReadsDecode) {
    const norvo::IscsiInfo iscsi = client->GetIscsiAllInfo();
    EXPECT_EQ(iscsi.iscsiPortal.servicePort, 3260u);
    ASSERT_EQ(iscsi.targetListInfo.size(), 2u);
    const norvo::TargetInfo& backup = iscsi.targetListInfo[1];
    EXPECT_EQ(backup.targetOwner, ControllerId::ControllerB);
    // The map holds one IQN per controller. at() throws when the key is absent, so a missing IQN
    // fails the test.
    EXPECT_EQ(backup.targetIqn.at(ControllerId::ControllerB),
              "iqn.2004-04.com.zarn:zn-4800:iscsi.backup.4a9c1e.scb");
    // The other side of the mapping read in the storage test: LUN 1 lists targets 0 and 1, and
    // target 1 lists LUN 1.
    EXPECT_EQ(backup.mappedLunIDList, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(iscsi.lunListInfo.size(), 4u);

    const norvo::NetworkInfo network = client->GetNetworkInfo();
    ASSERT_EQ(network.interfaces.size(), 3u);
    EXPECT_TRUE(network.interfaces[0].isManagePort);
    EXPECT_EQ(network.interfaces[0].ipv6Info.prefixLength, 64u);
    EXPECT_FALSE(network.interfaces[2].status);
    EXPECT_FALSE(network.interfaces[2].ipv6Info.enabled);

    const norvo::ServiceBindingInfo binding = client->GetServiceBinding();
    EXPECT_TRUE(binding.serviceList.at("iSCSI").at("eth1"));
    // False must come from an entry that is there: at() would throw for a port the reply left out.
    EXPECT_FALSE(binding.serviceList.at("iSCSI").at("eth0"));
}

TEST(ClientRegistrationOverSimulator, AReleasedClientIsRefused) {
    RunningSimulator simulator;
    auto client = norvo::NorvoFactoryXmlRpc("10.0.0.1", 8080, norvo::Protocol::Http, "admin",
                                            "wrong-password")
                      .CreateNorvo();
    // The login refused: the registration is released with it, nothing is left.
    EXPECT_THROW(client->Init(), norvo::NorvoException);
    try {
        client->Release();
        ADD_FAILURE() << "a refused client was still registered";
    } catch (const norvo::Exception& e) {
        EXPECT_STREQ(e.what(), "The client has been shutdown.");
    }
    try {
        // Unlike Release, the read is not stopped by the shutdown state: it goes out with
        // identifier -1 and comes back refused with code 1.
        client->GetLunList();
        ADD_FAILURE() << "a released client was served";
    } catch (const norvo::NorvoException& e) {
        EXPECT_STREQ(e.what(),
                     "zarnRemoteAPI.getLunList FAILED: The client identifier -1 names no "
                     "registration. (1)");
    }
}

}  // namespace
}  // namespace zarn::simulator::testing
