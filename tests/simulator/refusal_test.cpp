// What the simulated NAS will not do: refusals with a code and a reason, and
// malformed requests answered with faults; neither leaves a trace in the
// model, and the simulator keeps serving.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulator/simulator_test.h"

namespace zarn::simulator::testing {
namespace {

class RefusalTest : public SimulatorTest {
  protected:
    // Everything the reads can see.
    std::string Snapshot() {
        std::string all;
        for (const char* read :
             {"getLunList", "getEnclosure", "getDeviceInfo", "getIscsiAllInfo"}) {
            all += Dump(Read(read)) + "\n";
        }
        return all + Dump(Read("getVolsInfo", {A({I(0)})}));
    }
};

Values Initiator(const std::string& target, const std::string& iqn) {
    return {S(target), S(iqn), S(""), I(0), S(""), S(""), I(0), S(""), S("")};
}

TEST_F(RefusalTest, RefusalsSayWhyAndChangeNothing) {
    const struct {
        bool read;
        const char* operation;
        Values own;
        int32_t code;
        std::string message;
    } cases[] = {
        {true, "getLunInfo", {I(99)}, 3, "No LUN has the index 99."},
        {true, "getPoolInfo", {S("P9")}, 3, "No pool has the id 'P9'."},
        {true, "getDiskHealth", {S("42")}, 3, "No disk has the number '42'."},
        {true, "getTargetInfo", {I(9)}, 3, "No target has the index 9."},
        {false,
         "createBlockBasedLunWithSector",
         {I(0), S("vm-store"), I(1), S("P1"), S("512")},
         4,
         "A LUN named 'vm-store' exists already."},
        {false,
         "createBlockBasedLunWithSector",
         {I(0), S("huge"), I(4000), S("P2"), S("512")},
         5,
         "Pool 'P2' has 3249167753216 bytes free; the LUN needs 4294967296000 bytes."},
        {false,
         "createBlockBasedLunWithSector",
         {I(1), S("x"), I(1), S("P9"), S("512")},
         3,
         "No pool has the id 'P9'."},
        {false,
         "createBlockBasedLunWithSector",
         {I(1), S("x"), I(1), S("P1"), S("1000")},
         7,
         "The sector size is 512 or 4096 bytes, not '1000'."},
        {false,
         "createBlockBasedLunWithSector",
         {I(1), S("x"), I(0), S("P1"), S("512")},
         7,
         "A LUN has a size of 1 GiB or more."},
        {false,
         "createBlockBasedLunWithSector",
         {I(1), S(""), I(1), S("P1"), S("512")},
         7,
         "Refused: a LUN name must not be empty."},
        {false,
         "createBlockBasedLunWithSector",
         {I(1), S(std::string(129, 'n')), I(1), S("P1"), S("512")},
         7,
         "Refused: a LUN name has at most 128 bytes."},
        {false,
         "createBlockBasedLunWithSector",
         {I(2), S("x"), I(1), S("P1"), S("512")},
         7,
         "The thin-provisioning flag is 0 or 1."},
        {false,
         "createFileBasedLunOnTarget",
         {I(1), S("x"), I(1), S("/Elsewhere/x.img")},
         3,
         "No volume holds the path '/Elsewhere/x.img'."},
        {false,
         "createFileBasedLunOnTarget",
         {I(1), S("x"), I(1), S("/Backup")},
         7,
         "'/Backup' is a volume, not a file in one."},
        {false,
         "createFileBasedLunOnTarget",
         {I(1), S("x"), I(1), S("/Backup/iscsi/backup-image.img")},
         4,
         "A LUN file exists already at '/Backup/iscsi/backup-image.img'."},
        {false,
         "editIscsiLunCapacity",
         {S("vm-store"), D(100000), I(0), S(""), I(0), I(0), S("GB")},
         5,
         "Pool 'P1' has 10365978550272 bytes free; the LUN needs 106837311488000 bytes."},
        {false,
         "editIscsiLunCapacity",
         {S("vm-store"), D(1), I(0), S(""), I(0), I(0), S("TB")},
         7,
         "Sizes are given in \"GB\", not in 'TB'."},
        {false,
         "editIscsiLunCapacity",
         {S("vm-store"), D(0), I(0), S(""), I(0), I(0), S("GB")},
         7,
         "The new size must be more than 0 GiB."},
        {false, "editIscsiLunStatus", {I(42), I(0), B(true)}, 3, "No LUN has the index 42."},
        {false, "deleteIscsiLun", {I(42)}, 3, "No LUN has the index 42."},
        {false,
         "mapLuntoTarget",
         {I(0), I(0)},
         4,
         "The mapping of LUN 0 to target 0 exists already."},
        {false, "mapLuntoTarget", {I(0), I(9)}, 3, "No target has the index 9."},
        {false, "unmapLunFromTarget", {I(3), I(0)}, 3, "There is no mapping of LUN 3 to target 0."},
        {false, "removePool", {S("P1")}, 6, "Pool 'P1' still holds LUNs; delete them first."},
        {false, "removePool", {S("P9")}, 3, "No pool has the id 'P9'."},
        {false, "createPool", {S("raid5"), S("1,8,9")}, 6, "Disk '1' is in use or a spare."},
        {false, "createPool", {S("raid1"), S("7,8")}, 6, "Disk '7' is in use or a spare."},
        {false, "createPool", {S("raid5"), S("8,9")}, 7, "raid5 needs at least 3 disks."},
        {false,
         "createPool",
         {S("raid10"), S("8,9,10")},
         7,
         "raid10 needs at least 4, and an even number of, disks."},
        {false, "createPool", {S("raid5"), S("8,8,9")}, 7, "Disk '8' is named twice."},
        {false, "createPool", {S("raid5"), S("8,,9")}, 3, "No disk has the number ''."},
        {false,
         "createPool",
         {S("raid7"), S("8,9,10")},
         7,
         "Unknown pool layout 'raid7': use raid0, raid1, raid5, raid6 or raid10."},
        {false,
         "createTarget",
         {S("vmware"), S("SCA"), I(0)},
         4,
         "A target named 'vmware' exists already."},
        {false,
         "createTarget",
         {S("new"), S(""), I(0)},
         7,
         "A target of this NAS is owned by SCA or SCB."},
        {false, "createTarget", {S("new"), S("SCC"), I(0)}, 7, "This NAS has no controller 'SCC'."},
        {false,
         "createTarget",
         {S("Bad Name"), S("SCA"), I(0)},
         7,
         "Refused: a target name holds only a-z, 0-9, '-' and '.'."},
        {false, "addTargetInitByIqnWithAlias", Initiator("nosuch", "iqn.2000-01.com.example:a"), 3,
         "No target has the index or name 'nosuch'."},
        {false, "addTargetInitByIqnWithAlias", Initiator("0", "iqn.1998-01.com.example:esx01"), 4,
         "Initiator 'iqn.1998-01.com.example:esx01' is already in the access list of target "
         "'vmware'."},
        {false, "addTargetInitByIqnWithAlias", Initiator("0", ""), 7, "'' is no initiator IQN."},
        {false,
         "deleteIscsiAcl",
         {S("vmware"), S("iqn.2000-01.com.example:a")},
         3,
         "Initiator 'iqn.2000-01.com.example:a' is not in the access list of target 'vmware'."},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        const xmlrpc_c::value reply = c.read ? Read(c.operation, c.own) : Write(c.operation, c.own);
        EXPECT_EQ(ResultCode(reply), c.code) << c.operation << ": " << c.message;
        EXPECT_EQ(ResultMessage(reply), c.message) << c.operation;
    }
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(RefusalTest, MalformedRequestsGetFaultsAndChangeNothing) {
    const Values read{I(clientID), B(false), I(kTimeLimit)};
    const struct {
        const char* operation;
        Values params;
    } cases[] = {
        {"getLunList", {}},
        {"getLunList", {S("0"), B(false), I(kTimeLimit)}},
        {"getLunList", {I(clientID), B(false)}},
        {"getLunList", {I(clientID), B(false), I(kTimeLimit), I(1)}},
        {"getLunList", {I(clientID), I(0), I(kTimeLimit)}},
        {"getLunInfo", {I(clientID), S("0"), B(false), I(kTimeLimit)}},
        {"deleteIscsiLun", {I(clientID), I(0)}},  // no time limit: nothing is deleted
        {"mapLuntoTarget", {I(clientID), I(3), I(kTimeLimit)}},
        {"createBlockBasedLunWithSector",
         {I(clientID), I(0), S("x"), S("10"), S("P1"), S("512"), I(kTimeLimit)}},
        {"createBlockBasedLunWithSector",
         {I(clientID), I(0), S("x"), I(10), S("P1"), I(512), I(kTimeLimit)}},
        {"editIscsiLunCapacity",
         {I(clientID), S("vm-store"), I(600), I(0), S(""), I(0), I(0), S("GB"), I(kTimeLimit)}},
        {"addTargetInitByIqnWithAlias",
         {I(clientID), S("0"), S("iqn.2000-01.com.example:a"), S(""), I(kTimeLimit)}},
        {"createPool", {I(clientID), S("raid1"), S("8,9")}},
        {"getVolsInfo", {I(clientID), I(0), B(false), I(kTimeLimit)}},
        {"init", {S("10.0.0.1"), I(8080), I(0)}},
        {"login", {I(clientID), S("admin")}},
        {"release", {}},
        {"release", {S("0")}},
        {"release", {I(clientID), I(1)}},
        {"noSuchOperation", read},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        EXPECT_TRUE(client.FaultOf(Api(c.operation), c.params).has_value())
            << c.operation << " with " << c.params.size() << " parameters";
    }
    EXPECT_EQ(Snapshot(), before);
    // The registration survived the malformed release requests.
    EXPECT_EQ(ResultCode(Read("getLunList")), 0);
}

TEST_F(RefusalTest, ARequestThatIsNoXmlRpcIsAnsweredAndServingGoesOn) {
    const std::string garbage = "this is not XML";
    const std::string post =
        "POST /zarnremoteapi.rem HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: text/xml\r\nContent-Length: " +
        std::to_string(garbage.size()) + "\r\n\r\n" + garbage;
    EXPECT_EQ(SendRawHttp(post).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(
        SendRawHttp("GET /elsewhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").rfind("HTTP/1.1 404", 0),
        0u);
    SendRawHttp("POST /zarnremoteapi.rem HTTP/1.1\r\nContent-Length: 1000\r\n\r\n<?xml");
    EXPECT_EQ(ResultCode(Read("getLunList")), 0);
    EXPECT_FALSE(simulator.Process().WaitForExit(std::chrono::milliseconds(0)).has_value());
}

}  // namespace
}  // namespace zarn::simulator::testing
