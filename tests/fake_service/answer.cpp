// Answers are kept as the HTTP body they send, built once when scripted.

#include <algorithm>
#include <utility>

#include <xmlrpc-c/xml.hpp>

#include "fake_service/fake_service.h"

namespace zarn::testing {

namespace {

// Turns a result or a fault into the XML of a full XML-RPC response, so both kinds share one path.
std::string ResponseXml(const xmlrpc_c::rpcOutcome& outcome) {
    std::string xml;
    xmlrpc_c::xml::generateResponse(outcome, &xml);
    return xml;
}

}  // namespace

// Leaves status at its default of 200; Status sets it afterwards.
Answer::Answer(Kind answerKind, std::string httpBody, std::chrono::milliseconds stallTime)
    : kind(answerKind), body(std::move(httpBody)), stall(stallTime) {}

Answer Answer::Value(const xmlrpc_c::value& v) {
    return Answer(Kind::Body, ResponseXml(xmlrpc_c::rpcOutcome(v)));
}

Answer Answer::Ok(std::map<std::string, xmlrpc_c::value> members) {
    // emplace does nothing when the key is there already, which is how a resultCode or
    // resultMessage given by the test wins over these defaults.
    members.emplace("resultCode", Int(0));
    members.emplace("resultMessage", Str(""));
    return Value(Struct(std::move(members)));
}

Answer Answer::Failure(int32_t code, const std::string& message) {
    return Value(Struct({{"resultCode", Int(code)}, {"resultMessage", Str(message)}}));
}

Answer Answer::Fault(int32_t code, const std::string& text) {
    // The library takes its own enum type, so the plain number has to be cast.
    const xmlrpc_c::fault fault(text, static_cast<xmlrpc_c::fault::code_t>(code));
    return Answer(Kind::Body, ResponseXml(xmlrpc_c::rpcOutcome(fault)));
}

Answer Answer::RawBody(const std::string& body) {
    // The text bypasses the XML library, so a test can send a malformed reply.
    return Answer(Kind::Body, body);
}

Answer Answer::Status(uint16_t status) {
    Answer answer(Kind::Status, "");
    answer.status = status;
    return answer;
}

Answer Answer::Drop() {
    return Answer(Kind::Drop, "");
}

Answer Answer::DropMidReply() {
    // Starts from a complete, valid reply, so the cut is the one thing wrong with it.
    return Answer(Kind::DropMidReply, Ok().body);
}

Answer Answer::Stall(std::chrono::milliseconds d) {
    // A negative time becomes 0: for -5 ms the connection is closed with no wait.
    return Answer(Kind::Stall, "", std::max(d, std::chrono::milliseconds(0)));
}

// --- Value builders ---

xmlrpc_c::value Int(int v) {
    // The builders fix the XML-RPC type explicitly: Int(1) and Dbl(1) reach the client as
    // different types.
    return xmlrpc_c::value_int(v);
}

xmlrpc_c::value Bool(bool v) {
    return xmlrpc_c::value_boolean(v);
}

xmlrpc_c::value Dbl(double v) {
    return xmlrpc_c::value_double(v);
}

xmlrpc_c::value Str(std::string v) {
    return xmlrpc_c::value_string(v);
}

xmlrpc_c::value Array(std::vector<xmlrpc_c::value> elements) {
    return xmlrpc_c::value_array(elements);
}

xmlrpc_c::value Struct(std::map<std::string, xmlrpc_c::value> members) {
    return xmlrpc_c::value_struct(members);
}

}  // namespace zarn::testing
