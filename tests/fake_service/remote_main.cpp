// fake-service-remote: the fake management service as a program of its own,
// for tests that cannot host it (the Windows tests under Wine reach it over
// the loopback that Wine shares). It serves 127.0.0.1:11169 as FakeService
// does and is scripted over a control connection (remote_protocol.h) on
// 127.0.0.1 at a port the system picks, printed as
//   fake-service-remote: control on 127.0.0.1:PORT
// once both are ready. One control connection at a time; runs until killed.
// A connection that ends stops the service until the next one resets it, as
// the in-process service stops with its object.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <xmlrpc-c/base.h>
#include <xmlrpc-c/xml.hpp>

#include "fake_service/fake_service.h"
#include "fake_service/remote_protocol.h"

namespace zarn::testing::remote {
namespace {

using Fieldset = std::vector<std::string>;

// A <value> element's text, read as the service reads a reply.
xmlrpc_c::value ValueOf(const std::string& xml) {
    xmlrpc_c::rpcOutcome outcome;
    xmlrpc_c::xml::parseResponse("<?xml version=\"1.0\"?><methodResponse><params><param>" + xml +
                                     "</param></params></methodResponse>",
                                 &outcome);
    return outcome.getResult();
}

Answer AnswerOf(const Fieldset& f) {
    const std::string& kind = f.at(0);
    if (kind == "ok") {
        std::map<std::string, xmlrpc_c::value> members;
        for (size_t i = 1; i + 1 < f.size(); i += 2) {
            members.insert_or_assign(f.at(i), ValueOf(f.at(i + 1)));
        }
        return Answer::Ok(members);
    }
    if (kind == "value") {
        return Answer::Value(ValueOf(f.at(1)));
    }
    if (kind == "raw") {
        return Answer::RawBody(f.at(1));
    }
    if (kind == "failure") {
        return Answer::Failure(std::stoi(f.at(1)), f.at(2));
    }
    if (kind == "fault") {
        return Answer::Fault(std::stoi(f.at(1)), f.at(2));
    }
    if (kind == "status") {
        return Answer::Status(static_cast<uint16_t>(std::stoi(f.at(1))));
    }
    if (kind == "drop") {
        return Answer::Drop();
    }
    if (kind == "drop-mid-reply") {
        return Answer::DropMidReply();
    }
    if (kind == "stall") {
        return Answer::Stall(std::chrono::milliseconds(std::stoll(f.at(1))));
    }
    throw std::invalid_argument("unknown answer " + kind);
}

Fieldset RequestLine(const Request& request) {
    Fieldset f{"request", request.Frame(), request.method};
    for (const xmlrpc_c::value& p : request.params) {
        switch (p.type()) {
            case xmlrpc_c::value::TYPE_INT:
                f.insert(f.end(), {"int", std::to_string(xmlrpc_c::value_int(p).cvalue())});
                break;
            case xmlrpc_c::value::TYPE_I8:
                f.insert(f.end(), {"i8", std::to_string(xmlrpc_c::value_i8(p).cvalue())});
                break;
            case xmlrpc_c::value::TYPE_BOOLEAN:
                f.insert(f.end(), {"boolean", xmlrpc_c::value_boolean(p).cvalue() ? "1" : "0"});
                break;
            case xmlrpc_c::value::TYPE_DOUBLE: {
                char text[32];
                std::snprintf(text, sizeof text, "%.17g", xmlrpc_c::value_double(p).cvalue());
                f.insert(f.end(), {"double", text});
                break;
            }
            case xmlrpc_c::value::TYPE_STRING:
                f.insert(f.end(), {"string", xmlrpc_c::value_string(p).cvalue()});
                break;
            default:
                f.insert(f.end(), {"other", ""});
        }
    }
    return f;
}

// One control connection: reads its commands and answers each.
class Control {
  public:
    Control(int connection, std::unique_ptr<FakeService>& fakeService)
        : fd(connection), service(fakeService) {}

    void Serve() {
        Fieldset command;
        while (Next(command)) {
            std::string reply;
            try {
                reply = Carry(command);
            } catch (const std::exception& e) {
                reply = Line({"error", e.what()});
            }
            if (!Send(reply)) {
                return;
            }
        }
    }

  private:
    std::string Carry(const Fieldset& command) {
        const std::string& verb = command.at(0);
        if (verb == "reset") {
            service.reset();  // frees the port before the new service binds it
            service = std::make_unique<FakeService>();
            return Line({"ok"});
        }
        if (verb == "stop") {
            service.reset();
            return Line({"ok"});
        }
        if (!service) {
            throw std::logic_error("the service is stopped");
        }
        if (verb == "script") {
            const int count = std::stoi(command.at(2));
            std::vector<Answer> answers;
            Fieldset line;
            for (int i = 0; i < count && Next(line); ++i) {
                answers.push_back(AnswerOf(line));
            }
            service->Script(command.at(1), answers);
            return Line({"ok"});
        }
        if (verb == "requests") {
            const std::vector<Request> requests =
                command.size() > 1 ? service->Requests(command[1]) : service->Requests();
            std::string reply;
            for (const Request& request : requests) {
                reply += Line(RequestLine(request));
            }
            return reply + Line({"end"});
        }
        if (verb == "clear") {
            service->ClearRequests();
            return Line({"ok"});
        }
        throw std::invalid_argument("unknown command " + verb);
    }

    // The next line's fields; false at the end of the connection.
    bool Next(Fieldset& fields) {
        for (;;) {
            const size_t end = pending.find('\n');
            if (end != std::string::npos) {
                fields = Fields(std::string_view(pending).substr(0, end));
                pending.erase(0, end + 1);
                return true;
            }
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                return false;
            }
            pending.append(buffer, static_cast<size_t>(n));
        }
    }

    bool Send(const std::string& text) {
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    int fd;
    std::unique_ptr<FakeService>& service;
    std::string pending;
};

int Run() {
    // As in a test process: no service until a test makes one.
    std::unique_ptr<FakeService> service;
    // The values a test scripts are read whole, as large as its replies.
    xmlrpc_limit_set(XMLRPC_XML_SIZE_LIMIT_ID, size_t{256} << 20);
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener < 0 ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "fake-service-remote: no control port: %s\n", std::strerror(errno));
        return 1;
    }
    std::printf("fake-service-remote: control on 127.0.0.1:%u\n", ntohs(address.sin_port));
    std::fflush(stdout);
    for (;;) {
        const int connection = accept(listener, nullptr, nullptr);
        if (connection < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::fprintf(stderr, "fake-service-remote: accept: %s\n", std::strerror(errno));
            return 1;
        }
        Control(connection, service).Serve();
        close(connection);
        service.reset();
    }
}

}  // namespace
}  // namespace zarn::testing::remote

int main() {
    try {
        return zarn::testing::remote::Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fake-service-remote: %s\n", e.what());
        return 1;
    }
}
