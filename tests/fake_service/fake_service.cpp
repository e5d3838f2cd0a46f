/*
 * Answers XML-RPC calls from per-method scripts and keeps a record of what was asked. The HTTP
 * server hands each exchange to Serve, which parses the call, lets Take record it and pick the
 * answer, and then replies, refuses, cuts off or stalls. Scripts and records are shared between
 * server threads and the test under one mutex, which Take releases before the reply starts.
 */
#include "fake_service/fake_service.h"

#include <utility>

#include <xmlrpc-c/registry.hpp>
#include <xmlrpc-c/xml.hpp>

#include "fake_service/http_server.h"

namespace zarn::testing {

namespace {

constexpr char kUnparsable[] = "<unparsable>";

// What the service answers to a method without a script: enough for a client
// to register, log in and release.
Answer Unscripted(const std::string& method) {
    if (method == "zarnRemoteAPI.init") {
        return Answer::Ok({{"clientID", Int(1)}});
    }
    if (method == "zarnRemoteAPI.login") {
        return Answer::Ok();
    }
    if (method == "zarnRemoteAPI.release") {
        return Answer::Value(Int(0));
    }
    return Answer::Failure(-1, "not scripted: " + method);
}

// Throws the XML-RPC library's error when `xml` is no valid call.
Request ParseCall(const std::string& xml) {
    std::string method;
    xmlrpc_c::paramList params;
    xmlrpc_c::xml::parseCall(xml, &method, &params);
    Request request;
    request.method = method;
    for (unsigned int i = 0; i < params.size(); ++i) {
        request.params.push_back(params[i]);
    }
    return request;
}

}  // namespace

FakeService::FakeService()
    : server(std::make_unique<HttpServer>([this](Exchange& exchange) { Serve(exchange); })) {}

FakeService::~FakeService() = default;

void FakeService::Script(const std::string& method, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> guard(mutex);
    // An empty queue is never stored, because Take reads the front of whatever it finds.
    if (answers.empty()) {
        scripts.erase(method);
    } else {
        // Replaces what is left of an older script, so the next call gets the first of the new
        // answers.
        scripts.insert_or_assign(method, std::deque<Answer>(answers.begin(), answers.end()));
    }
}

void FakeService::Script(const std::string& method, Answer answer) {
    Script(method, std::vector<Answer>{std::move(answer)});
}

std::vector<Request> FakeService::Requests() const {
    std::lock_guard<std::mutex> guard(mutex);
    return requests;
}

std::vector<Request> FakeService::Requests(const std::string& method) const {
    std::lock_guard<std::mutex> guard(mutex);
    std::vector<Request> selected;
    for (const Request& request : requests) {
        if (request.method == method) {
            selected.push_back(request);
        }
    }
    return selected;
}

void FakeService::ClearRequests() {
    std::lock_guard<std::mutex> guard(mutex);
    requests.clear();
}

int FakeService::Connections() const {
    return server->Connections();
}

Answer FakeService::Take(Request request) {
    std::lock_guard<std::mutex> guard(mutex);
    // Copied before the request is moved into the record, as the name is still needed for the
    // lookup.
    const std::string method = request.method;
    requests.push_back(std::move(request));
    const auto script = scripts.find(method);
    if (script == scripts.end()) {
        return Unscripted(method);
    }
    std::deque<Answer>& answers = script->second;
    // A copy, since the entry may be popped next and the script replaced once the lock is gone.
    // With the answers A and B, three calls get A, B and B.
    Answer answer = answers.front();
    if (answers.size() > 1) {
        answers.pop_front();
    }
    return answer;
}

void FakeService::Serve(Exchange& exchange) {
    Request request;
    try {
        request = ParseCall(exchange.Body());
    } catch (const std::exception& e) {
        // Recorded so that the test can see the bad call; the answer taken is ignored, and the
        // reply is a parse fault in any case.
        Take(Request{kUnparsable, {}});
        exchange.Reply(Answer::Fault(xmlrpc_c::fault::CODE_PARSE, e.what()).body);
        return;
    }
    // The request is on record before any reply goes out, so a client that has its answer will
    // find the call in Requests.
    const Answer answer = Take(std::move(request));
    switch (answer.kind) {
        case Answer::Kind::Body:
            exchange.Reply(answer.body);
            break;
        case Answer::Kind::Status:
            exchange.Refuse(answer.status);
            break;
        case Answer::Kind::Drop:
            exchange.Close();
            break;
        case Answer::Kind::DropMidReply:
            exchange.ReplyPartly(answer.body);
            break;
        case Answer::Kind::Stall:
            // The mutex is free by now, so a long stall does not block the test or other calls.
            exchange.Pause(answer.stall);
            exchange.Close();
            break;
    }
}

}  // namespace zarn::testing
