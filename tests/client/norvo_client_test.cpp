// The client's registration, request frame and reply checks, against the
// fake management service.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <norvo/norvo.h>

#include "support/error_of.h"
#include "support/fake_service.h"

namespace zarn::norvo {
namespace {

using testing::Answer;
using testing::ErrorOf;
using testing::Int;
using testing::Str;

// Leaves registration to the tests, unlike a fixture with a ready client, because most of them
// examine Init() itself or the state before and after it.
class NorvoClientTest : public zarn::testing::FakeServiceTest {
  protected:
    // Building a client sends nothing; the first traffic comes from Init() or an operation. The
    // password is a distinctive text so that a test can search error messages for it.
    std::unique_ptr<Norvo> NewClient(uint32_t port = 8080, Protocol protocol = Protocol::Http) {
        return NorvoFactoryXmlRpc("10.0.0.1", port, protocol, "admin", "s3cret").CreateNorvo();
    }
};

// The identifier from the reply to init, 7, must already be in the login request that follows it.
// Init() therefore cannot send the two in the other order.
TEST_F(NorvoClientTest, InitRegistersThenLogsIn) {
    service.Script("zarnRemoteAPI.init", Answer::Ok({{"clientID", Int(7)}}));
    auto client = NewClient(443, Protocol::Https);
    client->Init();
    // Host, port and protocol are mere parameters of init, with Https sent as int 1 and Http as
    // int 0. The connection itself goes to the local service address, which is why an Https client
    // can be tested against the same fake.
    EXPECT_EQ(
        Frames(),
        (std::vector<std::string>{
            R"(zarnRemoteAPI.init(string "10.0.0.1", int 443, int 1, int 30000))",
            R"(zarnRemoteAPI.login(int 7, string "admin", string "s3cret", string "", int 30000))",
        }));
    // Operations carry the identifier from now on.
    service.Script("zarnRemoteAPI.deleteIscsiLun", Answer::Ok());
    client->DeleteIscsiLun(3);
    EXPECT_EQ(service.Requests().back().Frame(),
              "zarnRemoteAPI.deleteIscsiLun(int 7, int 3, int 30000)");
}

// 70000 - 65536 = 4464 is what arrives. The second port, 50000, is above 32767 and must stay
// positive, which rules out a signed 16-bit conversion.
TEST_F(NorvoClientTest, PortKeepsItsLow16Bits) {
    NewClient(70000)->Init();
    NewClient(50000, Protocol::Http)->Init();
    // Asking by method name leaves out the login that follows each init, so the indexes 0 and 1
    // are the two registrations.
    const auto inits = service.Requests("zarnRemoteAPI.init");
    ASSERT_EQ(inits.size(), 2u);
    EXPECT_EQ(inits[0].Frame(),
              R"(zarnRemoteAPI.init(string "10.0.0.1", int 4464, int 0, int 30000))");
    EXPECT_EQ(inits[1].Frame(),
              R"(zarnRemoteAPI.init(string "10.0.0.1", int 50000, int 0, int 30000))");
}

// Release() before Init() and a second Init() are refused by the client itself, with no request
// sent. A client that was never initialised gives the same message as one that was released.
TEST_F(NorvoClientTest, StateGuardsSendNothing) {
    auto client = NewClient();
    EXPECT_EQ(ErrorOf([&] { client->Release(); }), "The client has been shutdown.");
    EXPECT_TRUE(service.Requests().empty());
    client->Init();
    service.ClearRequests();
    EXPECT_EQ(ErrorOf([&] { client->Init(); }), "The client has been initialized.");
    EXPECT_TRUE(service.Requests().empty());
}

// Operations have no such guard. They are sent with -1 in place of the identifier, and it is the
// service's refusal that the caller sees.
TEST_F(NorvoClientTest, OperationsBeforeInitSendMinusOne) {
    service.Script("zarnRemoteAPI.deleteIscsiLun", Answer::Failure(-5, "not registered"));
    auto client = NewClient();
    EXPECT_EQ(ErrorOf([&] { client->DeleteIscsiLun(1); }),
              "zarnRemoteAPI.deleteIscsiLun FAILED: not registered (-5)");
    EXPECT_EQ(Frames(),
              (std::vector<std::string>{"zarnRemoteAPI.deleteIscsiLun(int -1, int 1, int 30000)"}));
}

TEST_F(NorvoClientTest, ReleaseShutsDownOnZeroAndLogsOtherwise) {
    auto client = NewClient();
    client->Init();
    // Two answers for two calls, handed out in this order: 1 refuses the release and 0 accepts it.
    // The reply is a bare int, not a struct with "resultCode".
    service.Script("zarnRemoteAPI.release", {Answer::Value(Int(1)), Answer::Value(Int(0))});
    client->Release();  // refused: logged, still initialised
    client->Release();  // sent again, accepted
    // The state changed on the accepted release, so this third call throws without traffic, and
    // the count below stays at two.
    EXPECT_EQ(ErrorOf([&] { client->Release(); }), "The client has been shutdown.");
    const auto releases = service.Requests("zarnRemoteAPI.release");
    ASSERT_EQ(releases.size(), 2u);
    // The release frame carries the identifier alone, without the int 30000 that ends the other
    // frames.
    EXPECT_EQ(releases[0].Frame(), "zarnRemoteAPI.release(int 1)");
    client->Init();  // a shut-down client can register again
    EXPECT_EQ(service.Requests("zarnRemoteAPI.init").size(), 2u);
}

// The text "0" is not taken for the int 0. The name in the message is empty because the reply is a
// bare value and no member of a map.
TEST_F(NorvoClientTest, ReleaseReplyThatIsNoIntIsAConversionError) {
    auto client = NewClient();
    client->Init();
    service.Script("zarnRemoteAPI.release", Answer::Value(Str("0")));
    EXPECT_EQ(ErrorOf([&] { client->Release(); }),
              "Conversion error: name=, what=Not integer type.  See type() method.");
    service.Script("zarnRemoteAPI.release", Answer::Value(Int(0)));
    // This call doubles as the check: had the failed conversion shut the client down, Release()
    // would throw here and fail the test.
    client->Release();  // still initialised after the failure
}

// `message` is the beginning of the expected error, not always the whole of it, so a row can end
// at "what=" and leave the rest open.
struct BadReply {
    const char* what;
    Answer answer;
    std::string message;
};

// The rows break the reply step by step: not a struct, a missing or mistyped member, no
// identifier, a plain refusal. In each of them Init() must throw and leave the client as if it had
// never been called.
TEST_F(NorvoClientTest, MalformedInitRepliesLeaveTheClientShutDown) {
    const std::vector<BadReply> cases = {
        {"array", Answer::Value(testing::Array({Int(0)})), "Invalid usage"},
        {"no resultCode", Answer::Value(testing::Struct({{"resultMessage", Str("")}})),
         "Cannot find \"resultCode\" in the map."},
        {"no resultMessage", Answer::Value(testing::Struct({{"resultCode", Int(0)}})),
         "Cannot find \"resultMessage\" in the map."},
        {"no clientID", Answer::Ok(), "Cannot find \"clientID\" in the map."},
        {"clientID text", Answer::Ok({{"clientID", Str("7")}}),
         "Conversion error: name=clientID, what="},
        {"resultCode text",
         Answer::Value(testing::Struct({{"resultCode", Str("0")}, {"resultMessage", Str("")}})),
         "Conversion error: name=resultCode, what="},
        {"refused", Answer::Failure(-1, "busy"), "zarnRemoteAPI.init FAILED: busy (-1)"},
    };
    for (const BadReply& c : cases) {
        // Script and client are both renewed for each row, so neither an answer nor a state
        // carries over from the row before.
        service.Script("zarnRemoteAPI.init", c.answer);
        auto client = NewClient();
        // The error is cut to the length of the expected beginning. A shorter error is compared
        // whole and so cannot match by accident.
        EXPECT_EQ(ErrorOf([&] { client->Init(); }).substr(0, c.message.size()), c.message)
            << c.what;
        // Still shut down: Release refuses without traffic.
        EXPECT_EQ(ErrorOf([&] { client->Release(); }), "The client has been shutdown.") << c.what;
    }
}

// Pairs the answer to login with the answer to the release that follows it, since the two can fail
// independently of each other.
struct FailedLogin {
    const char* what;
    Answer login;
    Answer release;
    std::string error;  // the whole of what() Init throws
};

// Whatever ends the login, the registration is released before the login's
// error reaches the caller, and that error is the one it gets, also when the
// release fails as well; the client can register again.
TEST_F(NorvoClientTest, AFailedLoginReleasesTheRegistrationAndReportsItsOwnError) {
    const std::string refused = "zarnRemoteAPI.login FAILED: bad credentials (3)";
    // The first three rows share one login failure and vary the release: accepted, refused,
    // connection dropped. The expected text is the same in all three, so a failing release must
    // not replace it. The last row drops the login itself, and the error is then the one of the
    // exchange.
    const std::vector<FailedLogin> cases = {
        {"refused", Answer::Failure(3, "bad credentials"), Answer::Value(Int(0)), refused},
        {"refused, the release too", Answer::Failure(3, "bad credentials"), Answer::Value(Int(1)),
         refused},
        {"refused, the release dropped", Answer::Failure(3, "bad credentials"), Answer::Drop(),
         refused},
        {"dropped", Answer::Drop(), Answer::Value(Int(0)),
         "zarnRemoteAPI.login: the HTTP exchange with the management service at "
         "http://127.0.0.1:11169/zarnremoteapi.rem failed: Empty reply from server"},
    };
    for (const FailedLogin& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the counts of one release and two inits below would include the earlier
        // rows.
        service.ClearRequests();
        service.Script("zarnRemoteAPI.init", Answer::Ok({{"clientID", Int(4)}}));
        service.Script("zarnRemoteAPI.login", c.login);
        service.Script("zarnRemoteAPI.release", c.release);
        auto client = NewClient();
        const std::string message = ErrorOf([&] { client->Init(); });
        EXPECT_EQ(message, c.error);
        // The login request holds the password, so its error text is the likeliest place for it to
        // leak.
        EXPECT_EQ(message.find("s3cret"), std::string::npos);
        // Exactly one release, also in the rows where it fails: the client does not try it again.
        const auto releases = service.Requests("zarnRemoteAPI.release");
        ASSERT_EQ(releases.size(), 1u);
        EXPECT_EQ(releases[0].Frame(), "zarnRemoteAPI.release(int 4)");
        // Shut down: nothing more to release, and Init registers anew.
        EXPECT_EQ(ErrorOf([&] { client->Release(); }), "The client has been shutdown.");
        // Replaces the failing login answer of this row, so the second Init() can go through. The
        // two inits counted below are the failed attempt and this one.
        service.Script("zarnRemoteAPI.login", Answer::Ok());
        client->Init();
        EXPECT_EQ(service.Requests("zarnRemoteAPI.init").size(), 2u);
    }
}

// `httpStatus` defaults to 0, the value expected when the failure is not about the HTTP status;
// just the two status rows set it.
struct ExchangeFailure {
    const char* what;
    Answer answer;
    XmlRpcError::Reason reason;
    const char* text;  // part of what()
    int httpStatus = 0;
};

// Each failure of the exchange is an XmlRpcError naming the method and what
// failed, never an Exception; the client goes on afterwards.
TEST_F(NorvoClientTest, ExchangeFailuresAreXmlRpcErrorsAndKeepState) {
    using Reason = XmlRpcError::Reason;
    // The two malformed bodies fail at different stages: "not xml" cannot be parsed at all, while
    // "<x/>" is well-formed XML with the wrong root element.
    const std::vector<ExchangeFailure> cases = {
        {"fault", Answer::Fault(12, "boom"), Reason::Fault, "XML-RPC fault 12: boom"},
        {"no XML", Answer::RawBody("not xml"), Reason::MalformedReply, "line 1, column 1"},
        {"no XML-RPC", Answer::RawBody("<x/>"), Reason::MalformedReply, "<methodResponse>"},
        {"status 500", Answer::Status(500), Reason::HttpStatus, "HTTP status 500", 500},
        {"status 404", Answer::Status(404), Reason::HttpStatus, "HTTP status 404", 404},
        {"drop", Answer::Drop(), Reason::Unanswered, "Empty reply from server"},
        {"drop mid-reply", Answer::DropMidReply(), Reason::Unanswered, "transfer closed"},
    };
    // One client serves all rows on purpose. If a failure changed its state, the rows after it or
    // the last call of the test would show it.
    auto client = NewClient();
    client->Init();
    for (const ExchangeFailure& c : cases) {
        service.Script("zarnRemoteAPI.deleteIscsiLun", c.answer);
        try {
            client->DeleteIscsiLun(1);
            // Reached when the call returns normally. ADD_FAILURE records the failure without
            // leaving the function, so the remaining rows still run.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const XmlRpcError& e) {
            EXPECT_EQ(e.reason, c.reason) << c.what;
            EXPECT_EQ(e.method, "zarnRemoteAPI.deleteIscsiLun") << c.what;
            const std::string message = e.what();
            EXPECT_EQ(message.rfind("zarnRemoteAPI.deleteIscsiLun: ", 0), 0u) << message;
            EXPECT_NE(message.find(c.text), std::string::npos) << message;
            EXPECT_EQ(e.httpStatus, c.httpStatus) << c.what;
            // 12 and "boom" belong to the fault row. For the other reasons the fault fields must
            // stay at 0 and empty, so a caller should look at `reason` first.
            EXPECT_EQ(e.faultCode, c.reason == Reason::Fault ? 12 : 0) << c.what;
            EXPECT_EQ(e.faultString, c.reason == Reason::Fault ? "boom" : "") << c.what;
            // Each of them came after the request was sent.
            EXPECT_TRUE(e.MayHaveReachedService()) << c.what;
        }
    }
    // After seven failures the frame still carries the identifier 1 from the single Init() above,
    // without a new registration.
    service.Script("zarnRemoteAPI.deleteIscsiLun", Answer::Ok());
    client->DeleteIscsiLun(1);
    EXPECT_EQ(service.Requests().back().Frame(),
              "zarnRemoteAPI.deleteIscsiLun(int 1, int 1, int 30000)");
}

// What cannot travel is refused before anything is sent, and the message
// never holds the text: it may be the password.
TEST_F(NorvoClientTest, TextsXmlCannotCarryAreRefusedBeforeSending) {
    // By row: a byte that UTF-8 never uses, an overlong form of NUL, an encoded surrogate, a valid
    // character above U+FFFF, a control character and an embedded NUL. The last row needs the
    // explicit length 4, because without it the string would end at the NUL and be plain "pw".
    // Parameters count from 1: identifier, user, password.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {std::string("pw\xff"), "parameter 3 is not valid UTF-8"},
        {std::string("pw\xc0\x80"), "parameter 3 is not valid UTF-8"},
        {std::string("pw\xed\xa0\x80"), "parameter 3 is not valid UTF-8"},
        {std::string("pw\xf0\x9f\x98\x80"), "outside the Basic Multilingual Plane"},
        {std::string("pw\x01"), "parameter 3 holds a character that XML cannot carry"},
        {std::string("pw\0x", 4), "parameter 3 holds a character that XML cannot carry"},
    };
    for (const auto& [password, text] : cases) {
        service.ClearRequests();
        auto client =
            NorvoFactoryXmlRpc("10.0.0.1", 8080, Protocol::Http, "admin", password).CreateNorvo();
        // init carries no password, so the registration goes through and the refusal names login.
        const std::string message = ErrorOf([&] { client->Init(); });
        EXPECT_EQ(message.rfind("Cannot send zarnRemoteAPI.login: ", 0), 0u) << message;
        EXPECT_NE(message.find(text), std::string::npos) << message;
        EXPECT_EQ(message.find("pw"), std::string::npos) << message;
        EXPECT_EQ(service.Requests("zarnRemoteAPI.login").size(), 0u);
    }
}

// Tab, line feed, carriage return, markup characters and the whole Basic
// Multilingual Plane arrive as they were given.
TEST_F(NorvoClientTest, TextsTravelUnchanged) {
    auto client = NewClient();
    client->Init();
    service.Script("zarnRemoteAPI.deleteIscsiAcl", Answer::Ok());
    client->DeleteIscsiAcl("a<b>&c\t\n\"'", "iqn.caf\xc3\xa9.\xe2\x82\xac");
    // Tab, line feed and quote appear here as backslash escapes because Frame() writes them that
    // way. The bytes above ASCII appear in it unescaped, as UTF-8.
    EXPECT_EQ(service.Requests().back().Frame(),
              "zarnRemoteAPI.deleteIscsiAcl(int 1, string \"a<b>&c\\t\\n\\\"'\", string "
              "\"iqn.caf\xc3\xa9.\xe2\x82\xac\", int 30000)");
}

TEST_F(NorvoClientTest, ResultMessageIsRequiredOnSuccessToo) {
    auto client = NewClient();
    client->Init();
    // The struct is built by hand because Answer::Ok() yields a reply that passes this check. A
    // result code of 0 does not excuse the missing message.
    service.Script("zarnRemoteAPI.deleteIscsiLun",
                   Answer::Value(testing::Struct({{"resultCode", Int(0)}})));
    EXPECT_EQ(ErrorOf([&] { client->DeleteIscsiLun(1); }),
              "Cannot find \"resultMessage\" in the map.");
}

// Uses TEST and not the fixture, so no fake service is started and the connection is refused. It
// relies on nothing else listening on the service's port.
TEST(NorvoClientWithoutServiceTest, ConnectionRefusedIsATransportError) {
    auto client = NorvoFactoryXmlRpc("10.0.0.1", 8080, Protocol::Http, "admin", "pw").CreateNorvo();
    try {
        client->Init();
        ADD_FAILURE() << "no exception";
    } catch (const XmlRpcError& e) {
        EXPECT_EQ(e.reason, XmlRpcError::Reason::Transport);
        EXPECT_EQ(e.method, "zarnRemoteAPI.init");
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:11169"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("Couldn't connect"), std::string::npos) << e.what();
    }
    // Init() failed before any registration, so the client still counts as shut down and Release()
    // refuses.
    EXPECT_THROW(client->Release(), Exception);
}

}  // namespace
}  // namespace zarn::norvo
