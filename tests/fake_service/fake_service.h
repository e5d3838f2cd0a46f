// A scriptable stand-in for the management service: a real XML-RPC server
// (Abyss, in-process) on 127.0.0.1:11169, path "/zarnremoteapi.rem", that
// records every request and answers each method from a script.
//
// Thread safety: every member function of FakeService may be called from any
// thread while the service is serving.

#ifndef NORVO_TESTS_FAKE_SERVICE_FAKE_SERVICE_H_
#define NORVO_TESTS_FAKE_SERVICE_FAKE_SERVICE_H_

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xmlrpc-c/base.hpp>

namespace zarn::testing {

class Exchange;
class HttpServer;

// One scripted answer of the service. Plain value: copyable and assignable.
class Answer {
  public:
    // Replies with `v`, whatever its type, as the XML-RPC result.
    static Answer Value(const xmlrpc_c::value& v);
    // Replies with a struct of "resultCode" 0, "resultMessage" "" and `members`
    // (a member of the same name replaces the result members).
    static Answer Ok(std::map<std::string, xmlrpc_c::value> members = {});
    // Replies with a struct of "resultCode" `code` and "resultMessage" `message`.
    static Answer Failure(int32_t code, const std::string& message);
    // Replies with an XML-RPC fault of that code and text.
    static Answer Fault(int32_t code, const std::string& text);
    // Replies HTTP 200, text/xml, with exactly `body` as the body (any bytes).
    static Answer RawBody(const std::string& body);
    // Answers with HTTP `status` (not 200) and an HTML body.
    static Answer Status(uint16_t status);
    // Closes the connection after reading the request, without any reply.
    // curl resends a request once when a reused connection closes without a
    // byte of reply: to make every try fail, keep Drop as the last answer.
    static Answer Drop();
    // Sends the status line and headers of a well-formed reply, half of its
    // body, then closes the connection.
    static Answer DropMidReply();
    // Sends nothing for `d` (cut short when the service stops), then closes the
    // connection without a reply (resent once by curl, like Drop).
    static Answer Stall(std::chrono::milliseconds d);

  private:
    friend class FakeService;
    enum class Kind { Body, Status, Drop, DropMidReply, Stall };
    Answer(Kind answerKind, std::string httpBody, std::chrono::milliseconds stallTime = {});

    Kind kind;
    uint16_t status = 200;
    // The HTTP body sent (Body) or partly sent (DropMidReply).
    std::string body;
    std::chrono::milliseconds stall;
};

// One recorded request.
struct Request {
    // The method name; "<unparsable>" when the body was no valid XML-RPC call.
    std::string method;
    std::vector<xmlrpc_c::value> params;

    // The request as one line, method(type value, ...), e.g.
    //   zarnRemoteAPI.getPoolInfo(int 7, string "p1", boolean false, int 30000)
    // Types: int, i8, boolean, double (shortest form, e.g. 1.5), string (quoted;
    // \" \\ \n \r \t escaped), array [v, ...], struct {key: v, ...} in key
    // order, nil, datetime, base64 (its size).
    std::string Frame() const;
};

// Parameter `index` (from 0) of `request`; throws when there is none or it
// is of another type.
std::string StringParam(const Request& request, size_t index);
int32_t IntParam(const Request& request, size_t index);

class FakeService {
  public:
    // Binds 127.0.0.1:11169 (SO_REUSEADDR) and serves on background threads
    // until destroyed. Throws std::runtime_error naming 127.0.0.1:11169 when
    // the port cannot be bound or listened on.
    FakeService();
    // Stops within a bounded time, also with clients still connected or a
    // Stall running: open connections are shut down.
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Replaces the script of `method`: each call consumes the next answer and
    // the last one stays for every later call. An empty list removes the
    // script (the unscripted answer applies again).
    void Script(const std::string& method, std::vector<Answer> answers);
    void Script(const std::string& method, Answer answer);

    // Every POST to the service path in arrival order, also those answered by
    // Drop or Stall and those that were no valid call.
    std::vector<Request> Requests() const;
    // The requests of one method, in arrival order.
    std::vector<Request> Requests(const std::string& method) const;
    void ClearRequests();

    // The number of client connections that sent a request so far (shows
    // whether a client reuses its connection).
    int Connections() const;

  private:
    // Parses, records and answers one HTTP exchange (on a server thread).
    void Serve(Exchange& exchange);
    // Records `request` and takes its answer from the script, in one step.
    Answer Take(Request request);

    // Guards scripts and requests, which server threads and the test share.
    mutable std::mutex mutex;
    std::map<std::string, std::deque<Answer>> scripts;
    std::vector<Request> requests;
    // Declared last: it stops, and its threads end, before the state above goes.
    std::unique_ptr<HttpServer> server;
};

// Unscripted methods answer: "zarnRemoteAPI.init" Ok({clientID: int 1});
// "zarnRemoteAPI.login" Ok(); "zarnRemoteAPI.release" the bare int 0; any
// other method Failure(-1, "not scripted: <method>").

// A fixture owning one FakeService for the duration of each test.
class FakeServiceTest : public ::testing::Test {
  protected:
    // The frames of the requests received so far, in order.
    std::vector<std::string> Frames() const {
        std::vector<std::string> frames;
        for (const auto& request : service.Requests()) {
            frames.push_back(request.Frame());
        }
        return frames;
    }

    FakeService service;
};

// --- Value builders ---

// What the builders make: the value a test scripts (the name the Windows
// tests' stand-in shares, windows/remote_fake_service.h).
using ServiceValue = xmlrpc_c::value;

xmlrpc_c::value Int(int v);
xmlrpc_c::value Bool(bool v);
xmlrpc_c::value Dbl(double v);
xmlrpc_c::value Str(std::string v);
xmlrpc_c::value Array(std::vector<xmlrpc_c::value> elements);
xmlrpc_c::value Struct(std::map<std::string, xmlrpc_c::value> members);

}  // namespace zarn::testing

#endif  // NORVO_TESTS_FAKE_SERVICE_FAKE_SERVICE_H_
