/*
 * Builds XML-RPC values, sends them to the simulator and takes the replies apart for the tests.
 * The one-line makers wrap C++ values for a parameter list; RawClient::Call and FaultOf send such
 * a list with xmlrpc-c, one giving the result and the other the fault code. The readers check a
 * value's type before they convert it, and on a mismatch go through Shape with the value as Dump
 * prints it. SendRawHttp goes round xmlrpc-c with a plain socket, so it can send bytes that are no
 * XML-RPC at all.
 */
#include "simulator/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <xmlrpc-c/client_transport.hpp>

namespace zarn::simulator::testing {

namespace {

constexpr char kEndpoint[] = "http://127.0.0.1:11169/zarnremoteapi.rem";

// ADD_FAILURE alone would let the caller run on, so the throw is what ends the test. Member
// depends on that: it dereferences `found` right after its check.
[[noreturn]] void Shape(const std::string& what) {
    ADD_FAILURE() << what;
    throw std::runtime_error(what);
}

std::map<std::string, xmlrpc_c::value> Members(const xmlrpc_c::value& value) {
    if (value.type() != xmlrpc_c::value::TYPE_STRUCT) {
        Shape("not a struct: " + Dump(value));
    }
    return xmlrpc_c::value_struct(value);
}

}  // namespace

xmlrpc_c::value Int(int32_t number) {
    return xmlrpc_c::value_int(number);
}
xmlrpc_c::value Str(const std::string& text) {
    return xmlrpc_c::value_string(text);
}
xmlrpc_c::value Bool(bool flag) {
    return xmlrpc_c::value_boolean(flag);
}
xmlrpc_c::value Double(double number) {
    return xmlrpc_c::value_double(number);
}
xmlrpc_c::value Array(const Values& items) {
    return xmlrpc_c::value_array(items);
}

xmlrpc_c::value Member(const xmlrpc_c::value& reply, const std::string& key) {
    const auto members = Members(reply);
    const auto found = members.find(key);
    if (found == members.end()) {
        Shape("no member '" + key + "' in " + Dump(reply));
    }
    return found->second;
}

int32_t ResultCode(const xmlrpc_c::value& reply) {
    return IntOf(Member(reply, "resultCode"));
}

std::string ResultMessage(const xmlrpc_c::value& reply) {
    return Text(Member(reply, "resultMessage"));
}

std::string Text(const xmlrpc_c::value& value) {
    if (value.type() != xmlrpc_c::value::TYPE_STRING) {
        Shape("not a string: " + Dump(value));
    }
    return xmlrpc_c::value_string(value);
}

// Strict on purpose of the wire type: a boolean, a double or a string holding digits fails here
// instead of being converted, so the tests also pin how the simulator encodes its numbers.
int32_t IntOf(const xmlrpc_c::value& value) {
    if (value.type() != xmlrpc_c::value::TYPE_INT) {
        Shape("not an int: " + Dump(value));
    }
    return xmlrpc_c::value_int(value);
}

std::vector<xmlrpc_c::value> Items(const xmlrpc_c::value& value) {
    if (value.type() != xmlrpc_c::value::TYPE_ARRAY) {
        Shape("not an array: " + Dump(value));
    }
    return xmlrpc_c::value_array(value).vectorValueValue();
}

// Recurses through arrays and structs. Members come out of a std::map, so a struct with resultCode
// 0 and an empty lunList prints as {lunList: [], resultCode: 0} whatever order they arrived in;
// RefusalTest compares such texts to find changes.
std::string Dump(const xmlrpc_c::value& value) {
    std::ostringstream text;
    switch (value.type()) {
        case xmlrpc_c::value::TYPE_INT:
            text << xmlrpc_c::value_int(value);
            break;
        case xmlrpc_c::value::TYPE_BOOLEAN:
            text << (xmlrpc_c::value_boolean(value) ? "true" : "false");
            break;
        case xmlrpc_c::value::TYPE_DOUBLE:
            text << xmlrpc_c::value_double(value);
            break;
        case xmlrpc_c::value::TYPE_STRING:
            // The quotes keep the string "0" apart from the int 0 in failure messages and
            // snapshots.
            text << '"' << std::string(xmlrpc_c::value_string(value)) << '"';
            break;
        case xmlrpc_c::value::TYPE_ARRAY: {
            const char* separator = "";
            text << '[';
            for (const xmlrpc_c::value& item : xmlrpc_c::value_array(value).vectorValueValue()) {
                text << separator << Dump(item);
                separator = ", ";
            }
            text << ']';
            break;
        }
        case xmlrpc_c::value::TYPE_STRUCT: {
            const char* separator = "";
            text << '{';
            for (const auto& member :
                 std::map<std::string, xmlrpc_c::value>(xmlrpc_c::value_struct(value))) {
                text << separator << member.first << ": " << Dump(member.second);
                separator = ", ";
            }
            text << '}';
            break;
        }
        // Other types show their type number only, so Dump can still describe an unexpected value
        // for a failure message.
        default:
            text << "<type " << value.type() << '>';
    }
    return text.str();
}

// The order of the members matters: `client` keeps a pointer to `transport`, which must be built
// before it and destroyed after it.
struct RawClient::Impl {
    xmlrpc_c::clientXmlTransport_curl transport;
    xmlrpc_c::client_xml client{&transport};
    xmlrpc_c::carriageParm_curl0 endpoint{kEndpoint};
};

RawClient::RawClient() : impl(std::make_unique<Impl>()) {}

// Defaulted here and not in the header, because the unique_ptr can delete an Impl only where that
// type is complete.
RawClient::~RawClient() = default;

xmlrpc_c::value RawClient::Call(const std::string& method, const Values& params) {
    xmlrpc_c::paramList list;
    for (const xmlrpc_c::value& param : params) {
        list.add(param);
    }
    xmlrpc_c::rpc rpc(method, list);
    // A fault is stored in `rpc` and asked for below. Getting no XML-RPC answer, for example from
    // a refused connection, makes call itself throw, so FaultOf does not mistake it for a fault
    // either.
    rpc.call(&impl->client, &impl->endpoint);
    if (!rpc.isSuccessful()) {
        const xmlrpc_c::fault fault = rpc.getFault();
        throw std::runtime_error(method + " fault " + std::to_string(fault.getCode()) + ": " +
                                 fault.getDescription());
    }
    return rpc.getResult();
}

std::optional<int> RawClient::FaultOf(const std::string& method, const Values& params) {
    xmlrpc_c::paramList list;
    for (const xmlrpc_c::value& param : params) {
        list.add(param);
    }
    xmlrpc_c::rpc rpc(method, list);
    rpc.call(&impl->client, &impl->endpoint);
    if (rpc.isSuccessful()) {
        return std::nullopt;
    }
    return rpc.getFault().getCode();
}

std::string SendRawHttp(const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(11169);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    // A failed connect or a partial send skips the reading and gives an empty reply. MSG_NOSIGNAL
    // turns a connection closed by the server into an error of send, where SIGPIPE would end the
    // whole test program.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
        pollfd readable{fd, POLLIN, 0};
        char buffer[4096];
        ssize_t n = 0;
        // The second is counted anew for each chunk. The loop ends when the server closes (read
        // gives 0), on an error, or when nothing arrives for 1000 ms, as after a request whose
        // body is cut short.
        while (poll(&readable, 1, 1000) > 0 && (n = read(fd, buffer, sizeof buffer)) > 0) {
            reply.append(buffer, static_cast<size_t>(n));
        }
    }
    close(fd);
    return reply;
}

}  // namespace zarn::simulator::testing
