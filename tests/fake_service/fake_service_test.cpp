// The fake service itself, driven by a plain xmlrpc-c client and, for what
// that client cannot send, by raw HTTP over a socket.

#include "fake_service/fake_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <xmlrpc-c/client.hpp>
#include <xmlrpc-c/client_transport.hpp>

namespace zarn::testing {
namespace {

// Each fixture test scripts answers on the shared `service` object, makes calls and then checks
// two sides: what came back to the caller and what the service recorded. Calls go through
// RawClient, where ResultCode builds on Call and Call on Outcome, or through Post and RawExchange
// when the bytes on the wire matter. The life cycle tests create their own FakeService instead,
// because starting and stopping it is what they check. The port is fixed, so only one service can
// be listening at a time, and each must be gone before the next one starts.
constexpr char kEndpoint[] = "http://127.0.0.1:11169/zarnremoteapi.rem";
constexpr char kGetPoolInfo[] = "zarnRemoteAPI.getPoolInfo";

// One xmlrpc-c client with its own curl transport, hence its own connection.
class RawClient {
  public:
    // A fault comes back inside the outcome, so a test can look at its code as well as its text.
    // Call turns the same fault into an exception that keeps only the description.
    xmlrpc_c::rpcOutcome Outcome(const std::string& method,
                                 const std::vector<xmlrpc_c::value>& params = {}) {
        xmlrpc_c::paramList list;
        for (const xmlrpc_c::value& param : params) {
            list.add(param);
        }
        xmlrpc_c::rpcOutcome outcome;
        client.call(&carriage, method, list, &outcome);
        return outcome;
    }

    // The result of a successful call; throws on a fault or a transport error.
    xmlrpc_c::value Call(const std::string& method,
                         const std::vector<xmlrpc_c::value>& params = {}) {
        const xmlrpc_c::rpcOutcome outcome = Outcome(method, params);
        if (!outcome.succeeded()) {
            throw std::runtime_error("fault: " + outcome.getFault().getDescription());
        }
        return outcome.getResult();
    }

    // The "resultCode" of a struct reply.
    int ResultCode(const std::string& method) {
        // A reply that is no struct, or a struct without this member, throws here, so the test
        // fails instead of comparing a made-up code.
        return xmlrpc_c::value_int(xmlrpc_c::value_struct(Call(method)).cvalue().at("resultCode"));
    }

  private:
    // Must stay declared before `client`, which holds a pointer to it: members are built in this
    // order and destroyed in reverse.
    xmlrpc_c::clientXmlTransport_curl transport;
    xmlrpc_c::client_xml client{&transport};
    xmlrpc_c::carriageParm_curl0 carriage{kEndpoint};
};

// Sends `request` as it is on a new connection and returns all that comes back
// until the service closes it.
std::string RawExchange(const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Bounds each recv to ten seconds, so a connection that the service leaves open ends the read
    // loop instead of hanging the test.
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(11169);
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    std::string reply;
    // When connecting or sending fails, the reply stays empty and the caller's own checks on it
    // report the failure.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        char buffer[4096];
        // Zero means the service closed the connection, a negative result an error or the timeout;
        // both end the loop, and what arrived before is kept.
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
            reply.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return reply;
}

// "Connection: close" matters because RawExchange reads until the service closes; on a kept-alive
// connection it would sit out its timeout. The length is computed from the body, so "garbage" is
// announced as 7 bytes.
std::string Post(const std::string& path, const std::string& body) {
    return RawExchange(
        "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n" +
        "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Text without a line break is returned whole, since substr takes npos as "to the end"; an empty
// reply gives an empty line.
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find("\r\n"));
}

using FakeServiceCallTest = FakeServiceTest;

// --- Replies ---

TEST_F(FakeServiceCallTest, ScriptedStructComesBackAndRequestIsRecorded) {
    service.Script(kGetPoolInfo, Answer::Ok({{"poolID", Str("p1")}, {"size", Int(3)}}));
    RawClient client;
    const auto reply = xmlrpc_c::value_struct(
                           client.Call(kGetPoolInfo, {Int(7), Str("p1"), Bool(false), Int(30000)}))
                           .cvalue();
    // The two scripted members plus the resultCode and resultMessage that an Ok answer brings
    // along.
    EXPECT_EQ(reply.size(), 4u);
    EXPECT_EQ(xmlrpc_c::value_int(reply.at("resultCode")).cvalue(), 0);
    EXPECT_EQ(xmlrpc_c::value_string(reply.at("resultMessage")).cvalue(), "");
    EXPECT_EQ(xmlrpc_c::value_string(reply.at("poolID")).cvalue(), "p1");
    EXPECT_EQ(xmlrpc_c::value_int(reply.at("size")).cvalue(), 3);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Frame(),
              R"(zarnRemoteAPI.getPoolInfo(int 7, string "p1", boolean false, int 30000))");
}

TEST_F(FakeServiceCallTest, ValueAndFailureComeBackAsScripted) {
    service.Script("m.array", Answer::Value(Array({Int(1), Str("two")})));
    service.Script("m.failure", Answer::Failure(-7, "busy"));
    RawClient client;
    // A Value answer is the bare value, with no struct and no resultCode around it.
    const auto array = xmlrpc_c::value_array(client.Call("m.array")).cvalue();
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(xmlrpc_c::value_string(array[1]).cvalue(), "two");
    const auto failure = xmlrpc_c::value_struct(client.Call("m.failure")).cvalue();
    EXPECT_EQ(failure.size(), 2u);
    EXPECT_EQ(xmlrpc_c::value_int(failure.at("resultCode")).cvalue(), -7);
    EXPECT_EQ(xmlrpc_c::value_string(failure.at("resultMessage")).cvalue(), "busy");
}

TEST_F(FakeServiceCallTest, UnscriptedMethodsHaveDefaults) {
    RawClient client;
    const auto init = xmlrpc_c::value_struct(client.Call("zarnRemoteAPI.init")).cvalue();
    EXPECT_EQ(xmlrpc_c::value_int(init.at("clientID")).cvalue(), 1);
    EXPECT_EQ(client.ResultCode("zarnRemoteAPI.login"), 0);
    // The default for release is a plain int and not a struct, so ResultCode cannot be used on it.
    EXPECT_EQ(xmlrpc_c::value_int(client.Call("zarnRemoteAPI.release")).cvalue(), 0);
    const auto other = xmlrpc_c::value_struct(client.Call("zarnRemoteAPI.getLunList")).cvalue();
    EXPECT_EQ(xmlrpc_c::value_int(other.at("resultCode")).cvalue(), -1);
    EXPECT_EQ(xmlrpc_c::value_string(other.at("resultMessage")).cvalue(),
              "not scripted: zarnRemoteAPI.getLunList");
}

TEST_F(FakeServiceCallTest, AnswersAreConsumedInOrderAndTheLastStays) {
    service.Script(kGetPoolInfo, {Answer::Failure(1, "a"), Answer::Failure(2, "b")});
    RawClient client;
    std::vector<int> codes;
    for (int i = 0; i < 4; ++i) {
        codes.push_back(client.ResultCode(kGetPoolInfo));
    }
    // The first call uses up code 1, the second gets 2, and since the last answer is not consumed
    // the third and fourth get 2 again.
    EXPECT_EQ(codes, (std::vector<int>{1, 2, 2, 2}));
    // A new script replaces the rest of the old one; an empty one removes it.
    service.Script(kGetPoolInfo, Answer::Failure(3, "c"));
    EXPECT_EQ(client.ResultCode(kGetPoolInfo), 3);
    service.Script(kGetPoolInfo, std::vector<Answer>{});
    // With the script removed the method is back at the default for unscripted ones, hence -1.
    EXPECT_EQ(client.ResultCode(kGetPoolInfo), -1);
}

TEST_F(FakeServiceCallTest, FaultArrivesAsAFault) {
    service.Script(kGetPoolInfo, Answer::Fault(12, "boom"));
    // Outcome and not Call, because the fault's code is checked too.
    const xmlrpc_c::rpcOutcome outcome = RawClient().Outcome(kGetPoolInfo);
    ASSERT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.getFault().getCode(), 12);
    EXPECT_EQ(outcome.getFault().getDescription(), "boom");
}

// Each broken answer makes the client throw, also on a reused connection (the
// answers stay, so curl's one silent retry after a drop fails too); the
// service still serves the next call, and the broken one was recorded.
TEST_F(FakeServiceCallTest, BrokenRepliesMakeTheClientThrow) {
    const std::vector<std::pair<std::string, Answer>> cases = {
        {"non-XML body", Answer::RawBody("not xml")},
        {"truncated XML", Answer::RawBody(R"(<?xml version="1.0"?><methodResponse><params>)")},
        {"empty body", Answer::RawBody("")},
        {"drop", Answer::Drop()},
        {"drop mid reply", Answer::DropMidReply()},
    };
    // Shared by all cases, so after each drop the same client also has to recover by opening a new
    // connection.
    RawClient client;
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        // Without this the check for a recorded request could pass on one left from the case
        // before.
        service.ClearRequests();
        service.Script(kGetPoolInfo, answer);
        EXPECT_THROW(client.Call(kGetPoolInfo, {Int(1)}), std::exception);
        // Not a check for exactly one, because a retry by curl records the request a second time.
        EXPECT_FALSE(service.Requests(kGetPoolInfo).empty());
        service.Script(kGetPoolInfo, Answer::Ok());
        EXPECT_EQ(client.ResultCode(kGetPoolInfo), 0);
    }
}

TEST_F(FakeServiceCallTest, StallDelaysThenClosesWithoutReply) {
    service.Script(kGetPoolInfo, {Answer::Stall(std::chrono::milliseconds(300)), Answer::Ok()});
    RawClient client;
    const auto start = std::chrono::steady_clock::now();
    // The client is new and so is its connection, which leaves curl no reason to retry silently. A
    // retry would take the Ok answer and nothing would be thrown.
    EXPECT_THROW(client.Call(kGetPoolInfo), std::exception);
    // Only a lower bound: a loaded machine may take longer, but never less than the stall.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(client.ResultCode(kGetPoolInfo), 0);
    EXPECT_EQ(service.Requests(kGetPoolInfo).size(), 2u);
}

// --- Raw HTTP ---

TEST_F(FakeServiceCallTest, UnparsableCallGetsAFaultAndIsRecorded) {
    const std::string reply = Post("/zarnremoteapi.rem", "garbage");
    EXPECT_EQ(FirstLine(reply), "HTTP/1.1 200 OK");
    // The parse error travels as an XML-RPC fault inside a successful HTTP reply, so the status
    // line alone does not show it.
    EXPECT_NE(reply.find("<i4>-503</i4>"), std::string::npos) << reply;
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Frame(), "<unparsable>()");
}

TEST_F(FakeServiceCallTest, RawBodyIsSentByteForByte) {
    // Twelve bytes: nine of text, the CR and LF, and one control character. The length header and
    // the tail of the reply are checked against that number.
    service.Script("m", Answer::RawBody("not <xml>\r\n\x01"));
    const std::string call =
        R"(<?xml version="1.0"?><methodCall><methodName>m</methodName><params/></methodCall>)";
    const std::string reply = Post("/zarnremoteapi.rem", call);
    EXPECT_EQ(FirstLine(reply), "HTTP/1.1 200 OK");
    EXPECT_NE(reply.find("Content-type: text/xml\r\n"), std::string::npos) << reply;
    EXPECT_NE(reply.find("Content-length: 12\r\n"), std::string::npos) << reply;
    EXPECT_EQ(reply.substr(reply.size() - 12), "not <xml>\r\n\x01");
}

TEST_F(FakeServiceCallTest, OnlyPostsToTheServicePathAreServed) {
    EXPECT_EQ(FirstLine(Post("/RPC2", "<methodCall/>")), "HTTP/1.1 404 Not Found");
    // Has no Content-Length, yet gets 405 and not 411, because the server checks the method before
    // it reads a body.
    EXPECT_EQ(FirstLine(RawExchange("GET /zarnremoteapi.rem HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                    "Connection: close\r\n\r\n")),
              "HTTP/1.1 405 Method Not Allowed");
    // Both requests are turned away before the server calls its handler, so nothing is recorded.
    EXPECT_TRUE(service.Requests().empty());
}

// --- Frames ---

TEST(FakeServiceFrameTest, FormatsEachType) {
    // Whole doubles print without a fraction, so only the type name tells 600000 from an int.
    // Struct members come out sorted by name: "b" is given first here but printed after "a".
    const std::vector<std::pair<xmlrpc_c::value, std::string>> cases = {
        {Int(-7), "int -7"},
        {Bool(true), "boolean true"},
        {Bool(false), "boolean false"},
        {Dbl(1.5), "double 1.5"},
        {Dbl(600000), "double 600000"},
        {Dbl(0.1), "double 0.1"},
        {Dbl(-2.0), "double -2"},
        {Dbl(1e20), "double 1e+20"},
        {Dbl(1e-5), "double 1e-05"},
        {Str(""), R"(string "")"},
        {Str(R"(say "hi" \ bye)"), R"(string "say \"hi\" \\ bye")"},
        {Str("two\nlines"), R"(string "two\nlines")"},
        {Array({}), "array []"},
        {Array({Int(1), Array({Str("x")})}), R"(array [int 1, array [string "x"]])"},
        {Struct({}), "struct {}"},
        {Struct({{"b", Bool(true)}, {"a", Int(1)}}), "struct {a: int 1, b: boolean true}"},
        {xmlrpc_c::value_i8(5000000000LL), "i8 5000000000"},
        {xmlrpc_c::value_nil(), "nil"},
    };
    for (const auto& [value, text] : cases) {
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        EXPECT_EQ((Request{"m", {value}}.Frame()), "m(" + text + ")");
    }
    EXPECT_EQ((Request{"m", {}}.Frame()), "m()");
    EXPECT_EQ((Request{"m", {Int(1), Str("a")}}.Frame()), R"(m(int 1, string "a"))");
}

// --- Records ---

TEST_F(FakeServiceCallTest, RequestsAreKeptInArrivalOrderAndCanBeFiltered) {
    RawClient client;
    // Nothing is scripted, but the default reply is a struct with an error code and not a fault,
    // so Call does not throw.
    client.Call("a", {Int(1)});
    client.Call("b", {Int(2)});
    client.Call("a", {Int(3)});
    std::vector<std::string> frames;
    for (const Request& request : service.Requests()) {
        frames.push_back(request.Frame());
    }
    EXPECT_EQ(frames, (std::vector<std::string>{"a(int 1)", "b(int 2)", "a(int 3)"}));
    const auto onlyA = service.Requests("a");
    ASSERT_EQ(onlyA.size(), 2u);
    EXPECT_EQ(onlyA[1].Frame(), "a(int 3)");
    service.ClearRequests();
    EXPECT_TRUE(service.Requests().empty());
}

// More calls than Abyss's default keep-alive maximum of 30, all on one
// connection, and clients on several threads at once.
TEST_F(FakeServiceCallTest, KeepsOneConnectionPerClientAcrossManyCalls) {
    RawClient client;
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(client.ResultCode("zarnRemoteAPI.login"), 0) << i;
    }
    EXPECT_EQ(service.Connections(), 1);

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            // Each thread has a client of its own, which adds one connection per thread.
            RawClient own;
            for (int i = 0; i < 25; ++i) {
                own.Call("zarnRemoteAPI.login");
            }
        });
    }
    // Joining first makes sure that all calls are done before they are counted.
    for (std::thread& thread : threads) {
        thread.join();
    }
    // 100 calls from the first client plus 4 threads with 25 each.
    EXPECT_EQ(service.Requests("zarnRemoteAPI.login").size(), 200u);
    // One from the first client and four from the threads. The count covers connections since the
    // start, so those already closed still belong to it.
    EXPECT_EQ(service.Connections(), 5);
}

// --- Life cycle ---

TEST(FakeServiceLifeTest, TakenPortIsNamedAtOnce) {
    FakeService first;
    try {
        // SO_REUSEADDR lets a bind get past old connections in TIME_WAIT, but not past a socket
        // that is still listening, so this constructor throws.
        FakeService second;
        FAIL() << "a second service bound the port";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("127.0.0.1:11169"), std::string::npos) << e.what();
    }
    // The first one is unharmed.
    EXPECT_EQ(RawClient().ResultCode("zarnRemoteAPI.login"), 0);
}

// One client keeps its connection open across the restarts, so every stop
// also has a connected client to cut off.
TEST(FakeServiceLifeTest, RestartsFiftyTimesWithAClientConnected) {
    RawClient client;
    for (int i = 0; i < 50; ++i) {
        // Destroyed at the end of each round, so the next round binds the same port immediately
        // afterwards.
        FakeService service;
        service.Script(kGetPoolInfo, Answer::Failure(i, "round"));
        // The round number as the code proves that the reply comes from this round's service and
        // not from an earlier one.
        ASSERT_EQ(client.ResultCode(kGetPoolInfo), i);
    }
}

TEST(FakeServiceLifeTest, StopCutsARunningStallShort) {
    // Declared outside the block so that the service is destroyed while the call is still pending,
    // and the result can be collected afterwards.
    std::future<void> call;
    {
        FakeService service;
        service.Script(kGetPoolInfo, Answer::Stall(std::chrono::minutes(10)));
        // The async policy is needed: a deferred call would not start before get(), and the loop
        // below would wait for its request forever.
        call = std::async(std::launch::async, [] { RawClient().Call(kGetPoolInfo); });
        // Waits until the request has arrived, so that the stop meets a call in progress and not
        // one that has yet to connect.
        while (service.Requests().empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // The exception from the calling thread is stored in the future and rethrown here. Had the
    // stop waited for the stall, the block above would have taken ten minutes to leave.
    EXPECT_THROW(call.get(), std::exception);
}

}  // namespace
}  // namespace zarn::testing
