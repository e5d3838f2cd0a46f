// What the simulated NAS will not do: refusals with a code and a reason, and
// malformed requests answered with faults; neither leaves a trace in the
// model, and the simulator keeps serving.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simulator/simulator_test.h"

namespace zarn::simulator::testing {
namespace {

// Turns the model into one text, so that a test can take it before and after its requests and
// compare. Dump's fixed member order makes equal models give equal texts.
class RefusalTest : public SimulatorTest {
  protected:
    // Everything the reads can see.
    std::string Snapshot() {
        std::string all;
        for (const char* read :
             {"getLunList", "getEnclosure", "getDeviceInfo", "getIscsiAllInfo"}) {
            all += Dump(Read(read)) + "\n";
        }
        // Kept out of the loop because getVolsInfo takes a parameter of its own, an array; a plain
        // int in its place is one of the malformed requests below.
        return all + Dump(Read("getVolsInfo", {Array({Int(0)})}));
    }
};

// The nine parameters of addTargetInitByIqnWithAlias in their order, with only the target and the
// IQN left to the caller. The target is a string that may hold an index or a name: "0" below
// reaches the target named 'vmware', and "nosuch" is refused as neither.
Values Initiator(const std::string& target, const std::string& iqn) {
    return {Str(target), Str(iqn), Str(""), Int(0), Str(""), Str(""), Int(0), Str(""), Str("")};
}

// Sends well-formed requests that the simulator must turn down. Such a refusal is an ordinary
// reply with a resultCode and a resultMessage, unlike the faults of the next test.
TEST_F(RefusalTest, RefusalsSayWhyAndChangeNothing) {
    // Several rows sit right beside a limit: a name of 129 bytes against the 128 allowed, two
    // disks for raid5, which needs three, and three for raid10, which needs at least four and an
    // even number. In "8,8,9" the count would do for raid5, so the repeated disk is what gets
    // refused. "8,,9" shows that an empty entry is looked up as a disk number and not skipped.
    const struct {
        // Picks the helper that sends the row: Read for queries, Write for operations that would
        // change the model.
        bool read;
        const char* operation;
        // Only the operation's own parameters. The full requests in the malformed test show what
        // surrounds them: the client identifier in front and the time limit at the end, with a
        // boolean before it for reads.
        Values own;
        // The rows use 3 for something that does not exist, 4 for something that exists already, 5
        // for too little space, 6 for something still in use and 7 for a value that is not
        // acceptable.
        int32_t code;
        // Compared as a whole, so a change of wording in the simulator needs a change here. Sizes
        // are counted in GiB even where the request says "GB": 4000 x 1073741824 is the
        // 4294967296000 bytes in the message for 'huge'. For a resize only the growth counts:
        // 100000 GiB would be 107374182400000 bytes, and the 106837311488000 asked for are 500 GiB
        // less, the size that vm-store has already.
        std::string message;
    } cases[] = {
        {true, "getLunInfo", {Int(99)}, 3, "No LUN has the index 99."},
        {true, "getPoolInfo", {Str("P9")}, 3, "No pool has the id 'P9'."},
        {true, "getDiskHealth", {Str("42")}, 3, "No disk has the number '42'."},
        {true, "getTargetInfo", {Int(9)}, 3, "No target has the index 9."},
        {false,
         "createBlockBasedLunWithSector",
         {Int(0), Str("vm-store"), Int(1), Str("P1"), Str("512")},
         4,
         "A LUN named 'vm-store' exists already."},
        {false,
         "createBlockBasedLunWithSector",
         {Int(0), Str("huge"), Int(4000), Str("P2"), Str("512")},
         5,
         "Pool 'P2' has 3249167753216 bytes free; the LUN needs 4294967296000 bytes."},
        {false,
         "createBlockBasedLunWithSector",
         {Int(1), Str("x"), Int(1), Str("P9"), Str("512")},
         3,
         "No pool has the id 'P9'."},
        {false,
         "createBlockBasedLunWithSector",
         {Int(1), Str("x"), Int(1), Str("P1"), Str("1000")},
         7,
         "The sector size is 512 or 4096 bytes, not '1000'."},
        {false,
         "createBlockBasedLunWithSector",
         {Int(1), Str("x"), Int(0), Str("P1"), Str("512")},
         7,
         "A LUN has a size of 1 GiB or more."},
        {false,
         "createBlockBasedLunWithSector",
         {Int(1), Str(""), Int(1), Str("P1"), Str("512")},
         7,
         "Refused: a LUN name must not be empty."},
        {false,
         "createBlockBasedLunWithSector",
         {Int(1), Str(std::string(129, 'n')), Int(1), Str("P1"), Str("512")},
         7,
         "Refused: a LUN name has at most 128 bytes."},
        {false,
         "createBlockBasedLunWithSector",
         {Int(2), Str("x"), Int(1), Str("P1"), Str("512")},
         7,
         "The thin-provisioning flag is 0 or 1."},
        {false,
         "createFileBasedLunOnTarget",
         {Int(1), Str("x"), Int(1), Str("/Elsewhere/x.img")},
         3,
         "No volume holds the path '/Elsewhere/x.img'."},
        {false,
         "createFileBasedLunOnTarget",
         {Int(1), Str("x"), Int(1), Str("/Backup")},
         7,
         "'/Backup' is a volume, not a file in one."},
        {false,
         "createFileBasedLunOnTarget",
         {Int(1), Str("x"), Int(1), Str("/Backup/iscsi/backup-image.img")},
         4,
         "A LUN file exists already at '/Backup/iscsi/backup-image.img'."},
        {false,
         "editIscsiLunCapacity",
         {Str("vm-store"), Double(100000), Int(0), Str(""), Int(0), Int(0), Str("GB")},
         5,
         "Pool 'P1' has 10365978550272 bytes free; the LUN needs 106837311488000 bytes."},
        {false,
         "editIscsiLunCapacity",
         {Str("vm-store"), Double(1), Int(0), Str(""), Int(0), Int(0), Str("TB")},
         7,
         "Sizes are given in \"GB\", not in 'TB'."},
        {false,
         "editIscsiLunCapacity",
         {Str("vm-store"), Double(0), Int(0), Str(""), Int(0), Int(0), Str("GB")},
         7,
         "The new size must be more than 0 GiB."},
        {false, "editIscsiLunStatus", {Int(42), Int(0), Bool(true)}, 3, "No LUN has the index 42."},
        {false, "deleteIscsiLun", {Int(42)}, 3, "No LUN has the index 42."},
        {false,
         "mapLuntoTarget",
         {Int(0), Int(0)},
         4,
         "The mapping of LUN 0 to target 0 exists already."},
        {false, "mapLuntoTarget", {Int(0), Int(9)}, 3, "No target has the index 9."},
        {false,
         "unmapLunFromTarget",
         {Int(3), Int(0)},
         3,
         "There is no mapping of LUN 3 to target 0."},
        {false, "removePool", {Str("P1")}, 6, "Pool 'P1' still holds LUNs; delete them first."},
        {false, "removePool", {Str("P9")}, 3, "No pool has the id 'P9'."},
        {false, "createPool", {Str("raid5"), Str("1,8,9")}, 6, "Disk '1' is in use or a spare."},
        {false, "createPool", {Str("raid1"), Str("7,8")}, 6, "Disk '7' is in use or a spare."},
        {false, "createPool", {Str("raid5"), Str("8,9")}, 7, "raid5 needs at least 3 disks."},
        {false,
         "createPool",
         {Str("raid10"), Str("8,9,10")},
         7,
         "raid10 needs at least 4, and an even number of, disks."},
        {false, "createPool", {Str("raid5"), Str("8,8,9")}, 7, "Disk '8' is named twice."},
        {false, "createPool", {Str("raid5"), Str("8,,9")}, 3, "No disk has the number ''."},
        {false,
         "createPool",
         {Str("raid7"), Str("8,9,10")},
         7,
         "Unknown pool layout 'raid7': use raid0, raid1, raid5, raid6 or raid10."},
        {false,
         "createTarget",
         {Str("vmware"), Str("SCA"), Int(0)},
         4,
         "A target named 'vmware' exists already."},
        {false,
         "createTarget",
         {Str("new"), Str(""), Int(0)},
         7,
         "A target of this NAS is owned by SCA or SCB."},
        {false,
         "createTarget",
         {Str("new"), Str("SCC"), Int(0)},
         7,
         "This NAS has no controller 'SCC'."},
        {false,
         "createTarget",
         {Str("Bad Name"), Str("SCA"), Int(0)},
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
         {Str("vmware"), Str("iqn.2000-01.com.example:a")},
         3,
         "Initiator 'iqn.2000-01.com.example:a' is not in the access list of target 'vmware'."},
    };
    // One snapshot serves all rows. Rows build on the example state, so a request that wrongly
    // succeeded could also upset the rows after it; the comparison at the end tells that something
    // changed, not which row did it.
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        const xmlrpc_c::value reply = c.read ? Read(c.operation, c.own) : Write(c.operation, c.own);
        EXPECT_EQ(ResultCode(reply), c.code) << c.operation << ": " << c.message;
        EXPECT_EQ(ResultMessage(reply), c.message) << c.operation;
    }
    EXPECT_EQ(Snapshot(), before);
}

// Calls FaultOf with complete parameter lists, so that the number and the types of the parameters
// can be wrong. The identifier is a logged-in one wherever the shape allows it: an unknown one
// would be answered with resultCode 1, which is a value and no fault.
TEST_F(RefusalTest, MalformedRequestsGetFaultsAndChangeNothing) {
    // A correct parameter list for a read such as getLunList, so that in the last row the unknown
    // operation name is the only thing wrong.
    const Values read{Int(clientID), Bool(false), Int(kTimeLimit)};
    const struct {
        const char* operation;
        // The lists are too short, too long or hold a wrong type. Types are not converted into
        // each other: Int(0) does not pass for a boolean, Int(600) not for the double that a
        // capacity must be, and Int(512) not for the sector size, which is a string.
        Values params;
    } cases[] = {
        {"getLunList", {}},
        {"getLunList", {Str("0"), Bool(false), Int(kTimeLimit)}},
        {"getLunList", {Int(clientID), Bool(false)}},
        {"getLunList", {Int(clientID), Bool(false), Int(kTimeLimit), Int(1)}},
        {"getLunList", {Int(clientID), Int(0), Int(kTimeLimit)}},
        {"getLunInfo", {Int(clientID), Str("0"), Bool(false), Int(kTimeLimit)}},
        {"deleteIscsiLun", {Int(clientID), Int(0)}},  // no time limit: nothing is deleted
        {"mapLuntoTarget", {Int(clientID), Int(3), Int(kTimeLimit)}},
        {"createBlockBasedLunWithSector",
         {Int(clientID), Int(0), Str("x"), Str("10"), Str("P1"), Str("512"), Int(kTimeLimit)}},
        {"createBlockBasedLunWithSector",
         {Int(clientID), Int(0), Str("x"), Int(10), Str("P1"), Int(512), Int(kTimeLimit)}},
        {"editIscsiLunCapacity",
         {Int(clientID), Str("vm-store"), Int(600), Int(0), Str(""), Int(0), Int(0), Str("GB"),
          Int(kTimeLimit)}},
        {"addTargetInitByIqnWithAlias",
         {Int(clientID), Str("0"), Str("iqn.2000-01.com.example:a"), Str(""), Int(kTimeLimit)}},
        {"createPool", {Int(clientID), Str("raid1"), Str("8,9")}},
        {"getVolsInfo", {Int(clientID), Int(0), Bool(false), Int(kTimeLimit)}},
        {"init", {Str("10.0.0.1"), Int(8080), Int(0)}},
        {"login", {Int(clientID), Str("admin")}},
        {"release", {}},
        {"release", {Str("0")}},
        {"release", {Int(clientID), Int(1)}},
        {"noSuchOperation", read},
    };
    const std::string before = Snapshot();
    for (const auto& c : cases) {
        // Only the presence of a fault is checked, not its code. The parameter count in the
        // message tells apart rows that share an operation.
        EXPECT_TRUE(client.FaultOf(Api(c.operation), c.params).has_value())
            << c.operation << " with " << c.params.size() << " parameters";
    }
    // Had a row been carried out, LUN 0 would be missing here, or a new LUN, pool or mapping would
    // show.
    EXPECT_EQ(Snapshot(), before);
    // The registration survived the malformed release requests.
    EXPECT_EQ(ResultCode(Read("getLunList")), 0);
}

// Sends three broken requests over raw sockets while the fixture's own client stays registered,
// then checks that this registration still works and that the process is still running.
TEST_F(RefusalTest, ARequestThatIsNoXmlRpcIsAnsweredAndServingGoesOn) {
    const std::string garbage = "this is not XML";
    // The declared length is true, 15 bytes, so the HTTP request is complete and only its body is
    // wrong.
    const std::string post =
        "POST /zarnremoteapi.rem HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: text/xml\r\nContent-Length: " +
        std::to_string(garbage.size()) + "\r\n\r\n" + garbage;
    // rfind with position 0 tests for a prefix: it gives 0 or npos. The status is 200 because
    // XML-RPC carries its faults inside a successful HTTP response. An empty reply, as after a
    // failed connect, gives npos and fails the check.
    EXPECT_EQ(SendRawHttp(post).rfind("HTTP/1.1 200", 0), 0u);
    EXPECT_EQ(
        SendRawHttp("GET /elsewhere HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").rfind("HTTP/1.1 404", 0),
        0u);
    // Promises 1000 bytes, sends five and hangs up once SendRawHttp stops waiting. Whatever comes
    // back is ignored; what counts is that the next request is served.
    SendRawHttp("POST /zarnremoteapi.rem HTTP/1.1\r\nContent-Length: 1000\r\n\r\n<?xml");
    EXPECT_EQ(ResultCode(Read("getLunList")), 0);
    // With a limit of zero WaitForExit looks once and does not wait; no value means that the
    // process still runs.
    EXPECT_FALSE(simulator.Process().WaitForExit(std::chrono::milliseconds(0)).has_value());
}

}  // namespace
}  // namespace zarn::simulator::testing
