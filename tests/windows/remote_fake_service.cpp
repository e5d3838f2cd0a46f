/*
 * Scripts and reads a service in another process over one loopback TCP connection. The value
 * functions build XML text, the Answer functions wrap it in a line of fields whose first names the
 * kind of answer, and FakeService sends such lines through Exchange, which blocks until the
 * closing line of the reply. The constructor resets the service and the destructor stops it. Calls
 * on one FakeService share its connection and its buffer of unread bytes without a lock, so they
 * must not overlap.
 */
#include "windows/remote_fake_service.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <charconv>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>

#include "fake_service/remote_protocol.h"

namespace zarn::testing {

namespace {

using Line = std::vector<std::string>;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("the fake service's control connection: " + what);
}

uint16_t ControlPort() {
    const char* port = std::getenv("NORVO_FAKE_SERVICE_CONTROL");
    if (port == nullptr || *port == '\0') {
        Fail(
            "NORVO_FAKE_SERVICE_CONTROL is not set: run this program through "
            "tests/windows/with_fake_service");
    }
    return static_cast<uint16_t>(std::atoi(port));
}

void StartWinsock() {
    static std::once_flag once;
    // Winsock is started once for the process. If the lambda throws, the flag stays unset and the
    // next FakeService tries again.
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            Fail("WSAStartup failed");
        }
    });
}

// The text of a string or a name inside XML.
std::string XmlText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                // An XML parser turns a literal carriage return into a line feed, or drops it
                // before one. As a character reference it survives: "a\r\n" is sent as "a&#13;"
                // and a line feed.
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

ServiceValue Int(int32_t v) {
    return ServiceValue("<value><i4>" + std::to_string(v) + "</i4></value>");
}

ServiceValue Bool(bool v) {
    return ServiceValue(std::string("<value><boolean>") + (v ? "1" : "0") + "</boolean></value>");
}

ServiceValue Dbl(double v) {
    // XML-RPC has no exponent: positional digits that read back exactly.
    char digits[400];
    // Without a precision, to_chars writes the shortest digits that read back as the same double:
    // 1e-7 becomes 0.0000001. The buffer holds the extremes: the largest double has 309 digits,
    // and 5e-324 takes 326 characters.
    const auto end = std::to_chars(digits, digits + sizeof digits, v, std::chars_format::fixed);
    return ServiceValue("<value><double>" + std::string(digits, end.ptr) + "</double></value>");
}

ServiceValue Str(const std::string& v) {
    return ServiceValue("<value><string>" + XmlText(v) + "</string></value>");
}

ServiceValue Array(const std::vector<ServiceValue>& elements) {
    std::string xml = "<value><array><data>";
    for (const ServiceValue& element : elements) {
        xml += element.xml;
    }
    return ServiceValue(xml + "</data></array></value>");
}

ServiceValue Struct(const std::map<std::string, ServiceValue>& members) {
    std::string xml = "<value><struct>";
    for (const auto& [key, member] : members) {
        // The name is plain text and needs escaping; member.xml is already a <value> element, and
        // escaping it again would turn its tags into text. Members go out in the map's key order,
        // not in the order they were written in the test.
        xml += "<member><name>" + XmlText(key) + "</name>" + member.xml + "</member>";
    }
    return ServiceValue(xml + "</struct></value>");
}

Answer Answer::Value(const ServiceValue& v) {
    return Answer({"value", v.xml});
}

Answer Answer::RawBody(const std::string& body) {
    return Answer({"raw", body});
}

Answer Answer::Ok(const std::map<std::string, ServiceValue>& members) {
    Line line{"ok"};
    for (const auto& [key, value] : members) {
        // Keys and values alternate in one flat line after "ok", so two members make five fields.
        line.insert(line.end(), {key, value.xml});
    }
    return Answer(line);
}

Answer Answer::Failure(int32_t code, const std::string& message) {
    return Answer({"failure", std::to_string(code), message});
}

Answer Answer::Fault(int32_t code, const std::string& text) {
    return Answer({"fault", std::to_string(code), text});
}

Answer Answer::Status(uint16_t status) {
    return Answer({"status", std::to_string(status)});
}

Answer Answer::Drop() {
    return Answer({"drop"});
}

Answer Answer::DropMidReply() {
    return Answer({"drop-mid-reply"});
}

Answer Answer::Stall(std::chrono::milliseconds d) {
    return Answer({"stall", std::to_string(d.count())});
}

std::string StringParam(const Request& request, size_t index) {
    // A request with too few parameters throws std::out_of_range here; a parameter of another type
    // throws std::invalid_argument below.
    const Param& p = request.params.at(index);
    if (p.type != "string") {
        throw std::invalid_argument("parameter " + std::to_string(index) + " is " + p.type);
    }
    return p.text;
}

int32_t IntParam(const Request& request, size_t index) {
    const Param& p = request.params.at(index);
    // The type must match exactly: an i8 is refused even when its number would fit.
    if (p.type != "int") {
        throw std::invalid_argument("parameter " + std::to_string(index) + " is " + p.type);
    }
    return std::stoi(p.text);
}

FakeService::FakeService() : connection(INVALID_SOCKET) {
    StartWinsock();
    const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET) {
        Fail("no socket");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(ControlPort());
    if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // Closed by hand, since the destructor does not run for an object whose constructor
        // throws.
        closesocket(s);
        Fail("cannot connect to 127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    }
    // SOCKET is an unsigned integer as wide as a pointer, so the cast keeps its value, and the
    // header can do without Winsock's types.
    connection = static_cast<uintptr_t>(s);
    Exchange({{"reset"}}, "ok");
}

FakeService::~FakeService() {
    // Stopped before this returns, so that the next call finds the port
    // closed; the service would also stop when its connection ends, but
    // only some time after.
    try {
        // An exception that left a destructor would end the program, so a lost connection is
        // caught here.
        Exchange({{"stop"}}, "ok");
    } catch (const std::exception&) {
        // The connection is gone, and the service with it.
    }
    closesocket(static_cast<SOCKET>(connection));
}

void FakeService::Script(const std::string& method, const std::vector<Answer>& answers) {
    // The first line announces how many answer lines follow: two answers make three lines, sent
    // together and acknowledged by a single "ok".
    std::vector<Line> lines{{"script", method, std::to_string(answers.size())}};
    for (const Answer& answer : answers) {
        lines.push_back(answer.fields);
    }
    Exchange(lines, "ok");
}

void FakeService::Script(const std::string& method, const Answer& answer) {
    Script(method, std::vector<Answer>{answer});
}

std::vector<Request> FakeService::Requests() const {
    return RequestsOf({"requests"});
}

std::vector<Request> FakeService::Requests(const std::string& method) const {
    return RequestsOf({"requests", method});
}

void FakeService::ClearRequests() {
    Exchange({{"clear"}}, "ok");
}

std::vector<Request> FakeService::RequestsOf(Line command) const {
    std::vector<Request> requests;
    for (const Line& line : Exchange({std::move(command)}, "end")) {
        if (line.at(0) != "request") {
            continue;  // the closing "end"
        }
        Request request;
        request.frame = line.at(1);
        request.method = line.at(2);
        // After the word "request", the frame and the method come pairs of type and text, so seven
        // fields give two parameters, at 3 and 5. Testing i + 1 keeps a field without a partner
        // from being read past the end.
        for (size_t i = 3; i + 1 < line.size(); i += 2) {
            request.params.push_back({line[i], line[i + 1]});
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

std::vector<Line> FakeService::Exchange(const std::vector<Line>& lines,
                                        const std::string& last) const {
    const SOCKET s = static_cast<SOCKET>(connection);
    std::string out;
    for (const Line& line : lines) {
        out += remote::Line(line);
    }
    // send may take only part of the bytes, so the rest is offered again until all are gone.
    for (size_t sent = 0; sent < out.size();) {
        const int n = send(s, out.data() + sent, static_cast<int>(out.size() - sent), 0);
        if (n <= 0) {
            Fail("lost while sending");
        }
        sent += static_cast<size_t>(n);
    }
    std::vector<Line> reply;
    for (;;) {
        // TCP keeps no line boundaries: one recv may bring half a line or several. Bytes after a
        // complete line stay in pending, so if "en" arrives first, the line is read once "d" and
        // the line feed follow.
        const size_t end = pending.find('\n');
        if (end == std::string::npos) {
            char buffer[4096];
            const int n = recv(s, buffer, sizeof buffer, 0);
            if (n <= 0) {
                Fail("lost while reading the reply");
            }
            pending.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // The fields are stored in reply before the erase below, which invalidates the view into
        // pending.
        reply.push_back(remote::Fields(std::string_view(pending).substr(0, end)));
        pending.erase(0, end + 1);
        const std::string& first = reply.back().at(0);
        // Checked on every line, as the service may refuse in place of the closing line the caller
        // waits for. The field after "error", if there is one, is the message.
        if (first == "error") {
            Fail(reply.back().size() > 1 ? reply.back()[1] : "refused");
        }
        if (first == last) {
            return reply;
        }
    }
}

}  // namespace zarn::testing
