// The read-only queries of disks, enclosure, network, service bindings, model
// limits, system identity and device inventory through the public interface,
// against the fake management service.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "support/fake_service.h"

namespace zarn::norvo {
namespace {

using testing::Answer;
using testing::Array;
using testing::Bool;
using testing::Int;
using testing::Str;
using testing::Struct;
using Members = std::map<std::string, testing::ServiceValue>;

// Gives each test a client that has already been through Init against the fake service, with an
// empty request log.
class SystemOperationsTest : public testing::FakeServiceTest {
  protected:
    // The order matters. The init answer has to be scripted before Init() asks for it, and the log
    // is cleared afterwards so that a test counts only its own requests. The clientID 7 handed out
    // here is the "int 7" that opens the parameters of each expected frame.
    void SetUp() override {
        service.Script("zarnRemoteAPI.init", Answer::Ok({{"clientID", Int(7)}}));
        client = NorvoFactoryXmlRpc("10.0.0.1", 8080, Protocol::Http, "admin", "pw").CreateNorvo();
        client->Init();
        service.ClearRequests();
    }

    std::unique_ptr<Norvo> client;
};

// Used by the enclosure and the device case. The ID and the level differ, so reading the wrong
// field would change the rendered text.
const Members kRaid = {{"raidId", Int(2)}, {"raidLevel", Int(5)}};

// One row of the table that drives both the success test and the failure test, so a new query
// added to the table is covered by both.
struct QueryCase {
    // Selects the scripted answer and is also the method name expected in the exception of a
    // failed query.
    const char* method;
    Members reply;
    // Calls the operation and renders one decoded value as text.
    std::function<std::string(Norvo&)> call;
    // The request as the fake service renders it: method name, then each parameter with its type,
    // in the order sent.
    std::string frame;
    std::string decoded;
};

// The calls pass at most a disk number, so the frames pin the rest: the client ID comes first, and
// false and 30000 follow as values the client fills in itself. The replies hold just the keys
// their decoders need, with empty lists where the content does not matter.
std::vector<QueryCase> Queries() {
    return {
        {"zarnRemoteAPI.getDiskHealth",
         {{"Id", Str("0:1")}, {"Summary", Int(2)}},
         [](Norvo& n) { return std::to_string(n.GetDiskHealth("0:1").Summary); },
         R"(zarnRemoteAPI.getDiskHealth(int 7, string "0:1", boolean false, int 30000))",
         "2"},
        {"zarnRemoteAPI.getDriveInfo",
         {{"modelFamily", Str("F")}, {"model", Str("M")}, {"serial", Str("S9")}},
         [](Norvo& n) { return n.GetDriveInfo("0:2").serial; },
         R"(zarnRemoteAPI.getDriveInfo(int 7, string "0:2", boolean false, int 30000))",
         "S9"},
        {"zarnRemoteAPI.getEnclosure",
         {{"enclosure", Struct({{"poolList", Array({})}, {"raidList", Array({Struct(kRaid)})}})}},
         [](Norvo& n) { return std::to_string(n.GetEnclosure().raidList.at(0).raidId); },
         "zarnRemoteAPI.getEnclosure(int 7, boolean false, int 30000)",
         "2"},
        {"zarnRemoteAPI.getNetworkInfo",
         {{"nasIPv4Ports", Array({})}, {"nasIPv6Ports", Array({})}},
         [](Norvo& n) { return std::to_string(n.GetNetworkInfo().interfaces.size()); },
         "zarnRemoteAPI.getNetworkInfo(int 7, boolean false, int 30000)",
         "0"},
        {"zarnRemoteAPI.getServiceBinding",
         {{"enableServBind", Bool(true)},
          {"interfaceList", Array({Str("eth0")})},
          {"serviceList",
           Array({Struct({{"name", Str("ssh")}, {"interfaceEnableList", Array({Bool(true)})}})})}},
         [](Norvo& n) {
             // Both at() calls throw if the service or the interface is absent. The flag true is
             // promoted to int by std::to_string, which gives "1".
             return std::to_string(n.GetServiceBinding().serviceList.at("ssh").at("eth0"));
         },
         "zarnRemoteAPI.getServiceBinding(int 7, boolean false, int 30000)",
         "1"},
        {"zarnRemoteAPI.getModelLimit",
         {{"isFlexibleVolumeSupport", Bool(false)},
          {"isSambaA4Support", Bool(false)},
          {"isSnapshotSupport", Bool(true)},
          {"maxPoolNum", Int(4)},
          {"maxPoolSize", Str("9")},
          {"maxVolNum", Int(8)},
          {"maxVolSize", Str("")},
          {"minVolSize", Str("1")},
          {"maxCacheVolSize", Str("3")},
          {"minCacheVolSize", Str("0")}},
         [](Norvo& n) { return std::to_string(n.GetModelLimit().maxPoolNum); },
         "zarnRemoteAPI.getModelLimit(int 7, boolean false, int 30000)",
         "4"},
        {"zarnRemoteAPI.getSystemInfo",
         {{"serialNumber", Str("Q1")},
          {"modelName", Str("ZN-8")},
          {"internalModelName", Str("")},
          {"controllers", Array({Struct({{"name", Str("SCB")}})})}},
         [](Norvo& n) { return n.GetSystemInfo().serialNumber; },
         "zarnRemoteAPI.getSystemInfo(int 7, boolean false, int 30000)",
         "Q1"},
        {"zarnRemoteAPI.getDeviceInfo",
         {{"enclosure", Struct({{"diskList", Array({})}, {"raidList", Array({Struct(kRaid)})}})}},
         [](Norvo& n) { return std::to_string(n.GetDeviceInfo().raidList.at(0).raidLevel); },
         "zarnRemoteAPI.getDeviceInfo(int 7, boolean false, int 30000)",
         "5"},
    };
}

// The service and the client are shared by all rows, so the log is cleared in each round;
// otherwise the second query would already find two requests.
TEST_F(SystemOperationsTest, EachQuerySendsItsFrameAndDecodesTheReply) {
    for (const QueryCase& c : Queries()) {
        service.ClearRequests();
        service.Script(c.method, Answer::Ok(c.reply));
        EXPECT_EQ(c.call(*client), c.decoded) << c.method;
        const auto requests = service.Requests();
        // This has to be an ASSERT because the next line indexes the first request. A failure here
        // ends the whole test, including the remaining rows.
        ASSERT_EQ(requests.size(), 1u) << c.method;
        EXPECT_EQ(requests[0].Frame(), c.frame);
    }
}

// Had a decoder run on this reply, it would have complained about a missing key instead of
// reporting the code -3 and the message "busy".
TEST_F(SystemOperationsTest, AFailedQueryIsReportedBeforeAnyDecoding) {
    for (const QueryCase& c : Queries()) {
        // A reply without the record's keys: only the result code is read.
        service.Script(c.method, Answer::Failure(-3, "busy"));
        try {
            c.call(*client);
            // Records the failure without leaving the loop, so the other queries are still tried.
            ADD_FAILURE() << c.method << ": no exception";
        } catch (const NorvoException& e) {
            EXPECT_EQ(e.method, c.method);
            EXPECT_EQ(e.resultCode, -3);
            EXPECT_EQ(e.resultMessage, "busy");
        }
    }
}

// The service answers with success here; the error arises while decoding and still reaches the
// caller of the public interface. "ZN" has no digit, and the reply also lacks controllers, yet the
// name is what gets reported.
TEST_F(SystemOperationsTest, AnIllFormedModelNameFailsTheQuery) {
    service.Script("zarnRemoteAPI.getSystemInfo", Answer::Ok({{"serialNumber", Str("Q1")},
                                                              {"modelName", Str("ZN")},
                                                              {"internalModelName", Str("")}}));
    try {
        client->GetSystemInfo();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // what() returns a C string, so the text has to be compared and not the pointers.
        EXPECT_STREQ(e.what(), "The model name 'ZN' is ill-formed.");
    }
}

}  // namespace
}  // namespace zarn::norvo
