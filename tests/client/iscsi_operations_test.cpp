// The iSCSI target operations through the public interface, against the fake
// management service.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "support/error_of.h"
#include "support/fake_service.h"

namespace zarn::norvo {
namespace {

using testing::Answer;
using testing::Array;
using testing::Bool;
using testing::ErrorOf;
using testing::Int;
using testing::Str;
using testing::Struct;
using Iqns = std::map<ControllerId, std::string>;

// Gives its tests a client that has already registered and logged in, and a request log that
// starts empty. A test then scripts the answers it needs on `service`, calls `client` and compares
// the recorded frames.
class IscsiOperationsTest : public testing::FakeServiceTest {
  protected:
    // The answer to init has to be scripted before Init() runs. Its clientID 7 comes back as the
    // leading "int 7" of the frames expected below.
    void SetUp() override {
        service.Script("zarnRemoteAPI.init", Answer::Ok({{"clientID", Int(7)}}));
        client = NorvoFactoryXmlRpc("10.0.0.1", 8080, Protocol::Http, "admin", "pw").CreateNorvo();
        client->Init();
        // Init() has just sent its own requests. Without clearing them, Frames() and the request
        // counts in the tests would include registration and login.
        service.ClearRequests();
    }

    std::unique_ptr<Norvo> client;
};

// The reply of getTargetInfo for target 12, which claims controller A.
std::map<std::string, testing::ServiceValue> Target12() {
    // "targetOwner" says "SCA" and the two IQNs differ, so a test can tell whether the owner came
    // from the reply or from the caller, and which IQN went to which controller.
    return {{"targetOwner", Str("SCA")}, {"targetIndex", Int(12)},
            {"targetName", Str("t")},    {"targetStatus", Int(0)},
            {"targetIqn", Str("iqn.x")}, {"targetIqn_scb", Str("iqn.y")},
            {"targetAclList", Array({})}};
}

// One row: the two arguments that vary, the exact createTarget frame they must produce and the IQN
// map expected in the result.
struct CreateCase {
    ControllerId owner;
    bool flag;
    const char* createFrame;
    Iqns expectedIqns;
};

// The reply is the same in each row, so a difference in the result can come just from the owner
// passed in. The owner travels as "SCA", "SCB" or empty text, and the flag as int 1 or 0, not as
// an XML-RPC boolean.
TEST_F(IscsiOperationsTest, CreateTargetSendsOwnerTextAndFlagThenReadsTheTarget) {
    const std::vector<CreateCase> cases = {
        {ControllerId::ControllerB,
         true,
         R"(zarnRemoteAPI.createTarget(int 7, string "t", string "SCB", int 1, int 30000))",
         {{ControllerId::ControllerA, "iqn.x"}, {ControllerId::ControllerB, "iqn.y"}}},
        {ControllerId::ControllerA,
         false,
         R"(zarnRemoteAPI.createTarget(int 7, string "t", string "SCA", int 0, int 30000))",
         {{ControllerId::ControllerA, "iqn.x"}, {ControllerId::ControllerB, "iqn.y"}}},
        {ControllerId::NoController,
         true,
         R"(zarnRemoteAPI.createTarget(int 7, string "t", string "", int 1, int 30000))",
         {{ControllerId::NoController, "iqn.x"}}},
    };
    // Scripted once for three rounds: ClearRequests() in the loop drops the recorded requests but
    // leaves these answers in force.
    service.Script("zarnRemoteAPI.createTarget", Answer::Ok({{"targetIndex", Int(12)}}));
    service.Script("zarnRemoteAPI.getTargetInfo", Answer::Ok(Target12()));
    for (const CreateCase& c : cases) {
        service.ClearRequests();
        const TargetInfo target = client->CreateTarget("t", c.owner, c.flag);
        // The 12 in the second frame is the "targetIndex" that createTarget answered, so the two
        // requests depend on each other and their order is fixed.
        EXPECT_EQ(Frames(),
                  (std::vector<std::string>{
                      c.createFrame,
                      "zarnRemoteAPI.getTargetInfo(int 7, int 12, boolean false, int 30000)"}));
        // The owner asked for wins over the reply's "targetOwner".
        EXPECT_EQ(target.targetOwner, c.owner) << c.createFrame;
        // With NoController the map has a single entry, "iqn.x", although the reply holds
        // "targetIqn_scb" as well. With either controller as owner, both IQNs are kept.
        EXPECT_EQ(target.targetIqn, c.expectedIqns) << c.createFrame;
        EXPECT_EQ(target.targetIndex, 12u);
    }
}

TEST_F(IscsiOperationsTest, CreateTargetFailures) {
    service.Script("zarnRemoteAPI.createTarget", Answer::Failure(-5, "exists"));
    EXPECT_EQ(ErrorOf([&] { client->CreateTarget("t", ControllerId::ControllerA, false); }),
              "zarnRemoteAPI.createTarget FAILED: exists (-5)");
    EXPECT_EQ(service.Requests().size(), 1u);  // no getTargetInfo after a failed create

    // Here the create succeeds and the lookup after it fails. The two requests are the create and
    // the lookup: nothing is sent to undo the create, so a caller that gets this error may have a
    // new target on the service.
    service.ClearRequests();
    service.Script("zarnRemoteAPI.createTarget", Answer::Ok({{"targetIndex", Int(3)}}));
    service.Script("zarnRemoteAPI.getTargetInfo", Answer::Failure(-2, "gone"));
    EXPECT_EQ(ErrorOf([&] { client->CreateTarget("t", ControllerId::ControllerA, false); }),
              "zarnRemoteAPI.getTargetInfo FAILED: gone (-2)");
    EXPECT_EQ(service.Requests().size(), 2u);

    // A successful result without "targetIndex" is still an error. The text comes from the map
    // lookup and therefore names the key, not the method.
    service.Script("zarnRemoteAPI.createTarget", Answer::Ok());
    EXPECT_EQ(ErrorOf([&] { client->CreateTarget("t", ControllerId::ControllerA, false); }),
              "Cannot find \"targetIndex\" in the map.");
}

// The caller supplies just three texts for the add. The zeros and empty strings after "host1" are
// filled in by the client and must keep their number, types and order.
TEST_F(IscsiOperationsTest, AccessListChangesSendTheirFixedFrames) {
    service.Script("zarnRemoteAPI.addTargetInitByIqnWithAlias", Answer::Ok());
    service.Script("zarnRemoteAPI.deleteIscsiAcl", Answer::Ok());
    client->AddTargetInitByIqnWithAlias("iqn.t", "iqn.i", "host1");
    client->DeleteIscsiAcl("iqn.t", "iqn.i");
    EXPECT_EQ(
        Frames(),
        (std::vector<std::string>{
            R"(zarnRemoteAPI.addTargetInitByIqnWithAlias(int 7, string "iqn.t", string "iqn.i", )"
            R"(string "host1", int 0, string "", string "", int 0, string "", string "", )"
            R"(int 30000))",
            R"(zarnRemoteAPI.deleteIscsiAcl(int 7, string "iqn.t", string "iqn.i", int 30000))",
        }));
    // A positive code counts as a failure too, not just the negative ones used above.
    service.Script("zarnRemoteAPI.deleteIscsiAcl", Answer::Failure(4, "no such initiator"));
    EXPECT_EQ(ErrorOf([&] { client->DeleteIscsiAcl("iqn.t", "iqn.i"); }),
              "zarnRemoteAPI.deleteIscsiAcl FAILED: no such initiator (4)");
}

// No owner is passed to this call, so the target's owner is taken from the reply: "SCA" becomes
// ControllerA. CreateTarget, in contrast, overrides it.
TEST_F(IscsiOperationsTest, GetIscsiAllInfoDecodesTheWholeReply) {
    const auto portal = Struct({{"bServiceEnable", Bool(true)},
                                {"bISNSEnable", Bool(false)},
                                {"servicePort", Int(3260)},
                                {"targetIQNPrefix", Str("iqn.p")},
                                {"targetIQNPostfix", Str("s")}});
    service.Script("zarnRemoteAPI.getIscsiAllInfo",
                   Answer::Ok({{"iscsiPortal", portal},
                               {"lunListInfo", Array({})},
                               {"targetListInfo", Array({Struct(Target12())})}}));
    const IscsiInfo info = client->GetIscsiAllInfo();
    EXPECT_EQ(Frames(), (std::vector<std::string>{
                            "zarnRemoteAPI.getIscsiAllInfo(int 7, boolean false, int 30000)"}));
    EXPECT_EQ(info.iscsiPortal.servicePort, 3260u);
    // ASSERT stops the test here if the list is empty, as indexing element 0 below would then be
    // undefined behaviour.
    ASSERT_EQ(info.targetListInfo.size(), 1u);
    EXPECT_EQ(info.targetListInfo[0].targetOwner, ControllerId::ControllerA);
}

}  // namespace
}  // namespace zarn::norvo
