// A management service that fails in every way a process and a socket can:
// down, restarted between two calls, closing before or in the middle of its
// reply, answering garbage, a fault or 50 MiB. Each time the call ends with
// the library's XmlRpcError or a correct result, a write reaches the
// service at most once, and the client goes on with its registration intact.
// On Windows the service is the Linux fake service, scripted from Wine.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "reliability/reliability_support.h"

namespace zarn::norvo {
namespace {

using reliability::LibraryErrorOf;
using reliability::PoolReply;
using testing::Answer;
using testing::FakeService;
using testing::Int;

constexpr char kInit[] = "zarnRemoteAPI.init";
constexpr char kGetPoolInfo[] = "zarnRemoteAPI.getPoolInfo";
constexpr char kDeleteLun[] = "zarnRemoteAPI.deleteIscsiLun";

// A complete successful reply, as the service would send it.
constexpr char kOkReplyXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<methodResponse><params><param><value><struct>"
    "<member><name>resultCode</name><value><i4>0</i4></value></member>"
    "<member><name>resultMessage</name><value><string></string></value></member>"
    "</struct></value></param></params></methodResponse>\r\n";

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One client, registered with identifier 5, and a service that can be
// stopped and started again under it.
class FaultTest : public ::testing::Test {
  protected:
    FaultTest() {
        service->Script(kInit, Answer::Ok({{"clientID", Int(5)}}));
        client->Init();
        service->ClearRequests();
    }

    void Restart() {
        service.reset();
        service.emplace();
    }

    // A read and a write succeed, each sent once with identifier 5.
    void ExpectTheClientStillWorks() {
        service->ClearRequests();
        service->Script(kGetPoolInfo, PoolReply("p1"));
        service->Script(kDeleteLun, Answer::Ok());
        EXPECT_EQ(client->GetPoolInfo("p1").poolID, "p1");
        client->DeleteIscsiLun(3);
        std::vector<std::string> frames;
        for (const testing::Request& request : service->Requests()) {
            frames.push_back(request.Frame());
        }
        EXPECT_EQ(frames,
                  (std::vector<std::string>{
                      R"(zarnRemoteAPI.getPoolInfo(int 5, string "p1", boolean false, int 30000))",
                      "zarnRemoteAPI.deleteIscsiLun(int 5, int 3, int 30000)"}));
    }

    std::optional<FakeService> service{std::in_place};
    std::unique_ptr<Norvo> client =
        NorvoFactoryXmlRpc("10.0.0.1", 8080, Protocol::Http, "admin", "pw").CreateNorvo();
};

struct Fault {
    const char* what;
    Answer answer;
    const char* error;  // part of the library's error text
};

std::vector<Fault> ReplyFaults() {
    const std::string reply = kOkReplyXml;
    return {
        {"closes without a reply", Answer::Drop(), "Empty reply from server"},
        {"closes in the middle of its reply", Answer::DropMidReply(), "transfer closed"},
        {"answers no XML", Answer::RawBody("service restarting, try again later"), "not valid XML"},
        {"answers truncated XML", Answer::RawBody(reply.substr(0, reply.size() / 2)),
         "not valid XML"},
        {"answers an empty body", Answer::RawBody(""), "not valid XML"},
        {"answers XML that is no XML-RPC", Answer::RawBody("<?xml version=\"1.0\"?><html/>"),
         "<methodResponse>"},
        {"answers an XML-RPC fault", Answer::Fault(7, "disk on fire"), "disk on fire"},
    };
}

// The answer after the fault is a success: a write that curl sent again would
// end without an error, and the service would count it twice.
TEST_F(FaultTest, AFailingWriteEndsInTheLibraryErrorAndIsSentOnce) {
    for (const Fault& fault : ReplyFaults()) {
        SCOPED_TRACE(fault.what);
        service->ClearRequests();
        service->Script(kDeleteLun, {fault.answer, Answer::Ok()});
        const std::string error = LibraryErrorOf([&] { client->DeleteIscsiLun(1); });
        EXPECT_TRUE(Contains(error, fault.error)) << error;
        EXPECT_EQ(service->Requests(kDeleteLun).size(), 1u);
        ExpectTheClientStillWorks();
    }
}

TEST_F(FaultTest, AFailingReadEndsInTheLibraryError) {
    for (const Fault& fault : ReplyFaults()) {
        SCOPED_TRACE(fault.what);
        service->Script(kGetPoolInfo, fault.answer);
        const std::string error = LibraryErrorOf([&] { client->GetPoolInfo("p1"); });
        EXPECT_TRUE(Contains(error, fault.error)) << error;
        ExpectTheClientStillWorks();
    }
}

// A read goes on a connection of its own like a write: when the service
// closes it after reading the request, the read fails and is not sent again,
// even after an earlier read whose connection curl could have kept.
TEST_F(FaultTest, AReadTheServiceDropsFailsAndIsSentOnce) {
    service->Script(kGetPoolInfo, {PoolReply("p0"), Answer::Drop(), PoolReply("p1")});
    client->GetPoolInfo("p0");
    service->ClearRequests();
    EXPECT_TRUE(
        Contains(LibraryErrorOf([&] { client->GetPoolInfo("p1"); }), "Empty reply from server"));
    EXPECT_EQ(service->Requests(kGetPoolInfo).size(), 1u);
    EXPECT_EQ(client->GetPoolInfo("p1").poolID, "p1");
}

// Registration changes state at the service as much as a write does: init,
// login and release each go out once, after a read as much as on their own,
// so a dropped init leaves no second registration.
TEST_F(FaultTest, RegistrationRequestsDroppedByTheServiceAreSentOnce) {
    constexpr char kLogin[] = "zarnRemoteAPI.login";
    constexpr char kRelease[] = "zarnRemoteAPI.release";
    const auto keepAConnection = [&] {
        service->Script(kGetPoolInfo, PoolReply("p0"));
        client->GetPoolInfo("p0");
        service->ClearRequests();
    };
    keepAConnection();
    service->Script(kRelease, Answer::Drop());
    EXPECT_TRUE(Contains(LibraryErrorOf([&] { client->Release(); }), "Empty reply from server"));
    EXPECT_EQ(service->Requests(kRelease).size(), 1u);
    service->Script(kRelease, Answer::Value(Int(0)));
    client->Release();

    keepAConnection();
    service->Script(kInit, Answer::Drop());
    EXPECT_TRUE(Contains(LibraryErrorOf([&] { client->Init(); }), "Empty reply from server"));
    EXPECT_EQ(service->Requests(kInit).size(), 1u);

    keepAConnection();
    service->Script(kInit, Answer::Ok({{"clientID", Int(6)}}));
    service->Script(kLogin, Answer::Drop());
    EXPECT_TRUE(Contains(LibraryErrorOf([&] { client->Init(); }), "Empty reply from server"));
    EXPECT_EQ(service->Requests(kInit).size(), 1u);
    EXPECT_EQ(service->Requests(kLogin).size(), 1u);
}

std::string Repeated(const std::string& part, size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) {
        out += part;
    }
    return out;
}

// A reply nested `levels` arrays deep.
std::string Nested(size_t levels) {
    return "<?xml version=\"1.0\"?><methodResponse><params><param><value>" +
           Repeated("<array><data><value>", levels) + Repeated("</value></data></array>", levels) +
           "</value></param></params></methodResponse>";
}

// Entities that expand to a billion copies of a word.
std::string BillionLaughs() {
    std::string doctype = "<!DOCTYPE methodResponse [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        doctype += "<!ENTITY l" + std::to_string(i) + " \"" +
                   Repeated("&l" + std::to_string(i - 1) + ";", 10) + "\">";
    }
    return "<?xml version=\"1.0\"?>" + doctype +
           "]><methodResponse><params><param><value>&l9;</value></param></params>"
           "</methodResponse>";
}

// A buggy or hostile service must not take the host process down, nor hold
// it: each reply ends in the malformed-reply error and the client goes on.
TEST_F(FaultTest, HostileRepliesAreRefusedAndTheClientStaysUsable) {
    const std::vector<Fault> hostile = {
        {"nested 100 000 levels", Answer::RawBody(Nested(100000)), "values nested deeper than 64"},
        {"nested 65 levels", Answer::RawBody(Nested(64)), "values nested deeper than 64"},
        {"a billion laughs", Answer::RawBody(BillionLaughs()), "document type declaration"},
        {"an external entity",
         Answer::RawBody("<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY e SYSTEM "
                         "\"file:///etc/passwd\">]><methodResponse>&e;</methodResponse>"),
         "document type declaration"},
    };
    for (const Fault& fault : hostile) {
        SCOPED_TRACE(fault.what);
        service->Script(kGetPoolInfo, fault.answer);
        try {
            client->GetPoolInfo("p1");
            ADD_FAILURE() << "accepted";
        } catch (const XmlRpcError& e) {
            EXPECT_EQ(e.reason, XmlRpcError::Reason::MalformedReply);
            EXPECT_TRUE(Contains(e.what(), fault.error)) << e.what();
        }
        ExpectTheClientStillWorks();
    }
}

TEST_F(FaultTest, ARestartBetweenTwoCallsFailsNeither) {
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        Restart();
        ExpectTheClientStillWorks();
    }
}

TEST_F(FaultTest, AServiceThatIsDownRefusesEveryCallUntilItIsBack) {
    service.reset();
    EXPECT_TRUE(Contains(LibraryErrorOf([&] { client->GetPoolInfo("p1"); }), "Couldn't connect"));
    EXPECT_TRUE(Contains(LibraryErrorOf([&] { client->DeleteIscsiLun(1); }), "Couldn't connect"));
    EXPECT_TRUE(Contains(LibraryErrorOf([&] { client->Release(); }), "Couldn't connect"));
    service.emplace();
    ExpectTheClientStillWorks();
    // Still registered: the failed release changed nothing.
    client->Release();
    EXPECT_EQ(service->Requests().back().Frame(), "zarnRemoteAPI.release(int 5)");
}

// The one question after a failed write: may it have been carried out? A
// service that is down saw nothing; one that read the request and dropped
// the connection may have done the work.
TEST_F(FaultTest, AnErrorSaysWhetherTheRequestMayHaveReachedTheService) {
    // The reason and whether the request may have reached the service.
    using Reason = XmlRpcError::Reason;
    const auto outcomeOf = [](auto action) -> std::pair<Reason, bool> {
        try {
            action();
        } catch (const XmlRpcError& e) {
            return {e.reason, e.MayHaveReachedService()};
        }
        ADD_FAILURE() << "no XmlRpcError";
        return {Reason::Fault, false};
    };
    const std::pair<Reason, bool> notSent{Reason::Transport, false};
    const std::pair<Reason, bool> unanswered{Reason::Unanswered, true};
    service.reset();
    EXPECT_EQ(outcomeOf([&] { client->DeleteIscsiLun(1); }), notSent);
    EXPECT_EQ(outcomeOf([&] { client->GetPoolInfo("p1"); }), notSent);
    service.emplace();
    service->Script(kDeleteLun, {Answer::Drop(), Answer::DropMidReply()});
    EXPECT_EQ(outcomeOf([&] { client->DeleteIscsiLun(1); }), unanswered);
    EXPECT_EQ(outcomeOf([&] { client->DeleteIscsiLun(1); }), unanswered);
    EXPECT_EQ(service->Requests(kDeleteLun).size(), 2u);
    ExpectTheClientStillWorks();
}

TEST_F(FaultTest, A50MiBReplyIsReadWholeAndOneOverTheLimitIsRefused) {
    const std::string text(size_t{50} << 20, 'x');
    service->Script(kDeleteLun, Answer::Failure(9, text));
    try {
        client->DeleteIscsiLun(1);
        ADD_FAILURE() << "no exception";
    } catch (const NorvoException& e) {
        EXPECT_EQ(e.resultCode, 9);
        EXPECT_EQ(e.resultMessage.size(), text.size());
    }
    // The client reads replies of up to 64 MiB of XML.
    service->Script(kDeleteLun, Answer::Failure(9, std::string(size_t{65} << 20, 'x')));
    EXPECT_TRUE(Contains(LibraryErrorOf([&] { client->DeleteIscsiLun(1); }), "too large"));
    service->Script(kGetPoolInfo, Answer::RawBody(std::string(size_t{50} << 20, '<')));
    EXPECT_TRUE(Contains(LibraryErrorOf([&] { client->GetPoolInfo("p1"); }), "not valid XML"));
    ExpectTheClientStillWorks();
}

}  // namespace
}  // namespace zarn::norvo
