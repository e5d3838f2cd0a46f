/*
 * Answers XML-RPC calls over plain sockets. Serve hands each accepted connection to a detached
 * thread, which cuts requests out of one buffer, reduces each body to a CallSummary and sends back
 * the bytes the responder returns for it. The threads share the responder by reference, so it must
 * bear concurrent calls and the server object must outlive them. A connection ends when the peer
 * closes it or a socket call fails.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace zarn::bench {

namespace {

// Changes ASCII letters only, whatever the locale. Values are lowered along with names, so
// "100-Continue" also matches the comparison in ServeConnection.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The value of a header in a lower-cased header block, or empty.
std::string HeaderValue(const std::string& lowerHeaders, const std::string& name) {
    // The leading line break ties the match to the start of a line: "length" is not found inside
    // "content-length". The request line comes first, so even the first header has a break before
    // it.
    const std::string key = "\r\n" + name + ":";
    const size_t at = lowerHeaders.find(key);
    if (at == std::string::npos) {
        return std::string();
    }
    size_t begin = at + key.size();
    while (begin < lowerHeaders.size() && lowerHeaders[begin] == ' ') {
        ++begin;
    }
    return lowerHeaders.substr(begin, lowerHeaders.find("\r\n", begin) - begin);
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would by
        // default end the whole process.
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Appends what the peer sends next; false at the end of the stream.
bool ReadMore(int fd, std::string& buffer) {
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(got));
        return true;
    }
}

void ServeConnection(int fd, const LoopbackServer::Responder& respond) {
    std::string buffer;
    for (;;) {
        size_t headerEnd;
        while ((headerEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!ReadMore(fd, buffer)) {
                ::close(fd);
                return;
            }
        }
        // The two extra bytes keep the last header's own line break, which HeaderValue needs to
        // find the end of that value.
        const std::string headers = Lower(buffer.substr(0, headerEnd + 2));
        // Without a Content-Length the text is empty and strtoul gives 0, so the request counts as
        // having no body.
        const size_t length =
            std::strtoul(HeaderValue(headers, "content-length").c_str(), nullptr, 10);
        // A client may hold its body back until this interim answer arrives, so it goes out before
        // the wait for the body.
        if (HeaderValue(headers, "expect") == "100-continue") {
            static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
            SendAll(fd, kContinue, sizeof kContinue - 1);
        }
        const size_t bodyBegin = headerEnd + 4;
        while (buffer.size() < bodyBegin + length) {
            if (!ReadMore(fd, buffer)) {
                ::close(fd);
                return;
            }
        }
        const std::shared_ptr<const std::string> reply =
            respond(Summarize(buffer.substr(bodyBegin, length)));
        // Bytes past this body already belong to the next request and must stay in the buffer.
        buffer.erase(0, bodyBegin + length);
        if (!SendAll(fd, reply->data(), reply->size())) {
            ::close(fd);
            return;
        }
    }
}

}  // namespace

CallSummary Summarize(const std::string& body) {
    CallSummary call;
    const std::string open = "<methodName>";
    const size_t nameBegin = body.find(open);
    const size_t nameEnd = body.find("</methodName>");
    if (nameBegin != std::string::npos && nameEnd != std::string::npos && nameEnd > nameBegin) {
        call.method = body.substr(nameBegin + open.size(), nameEnd - nameBegin - open.size());
    }
    // xmlrpc-c writes <i4>, Python's xmlrpc.client <int>.
    size_t intAt = std::string::npos;
    // The earlier tag in the body wins, whichever spelling it has. With <i4> at 100, intAt becomes
    // 104; an <int> at 50 then replaces it with 55, the position of its first digit.
    for (const char* tag : {"<i4>", "<int>"}) {
        const size_t at = body.find(tag);
        if (at != std::string::npos && (intAt == std::string::npos || at < intAt)) {
            intAt = at + std::strlen(tag);
        }
    }
    if (intAt != std::string::npos) {
        call.firstInt = static_cast<int32_t>(std::strtol(body.c_str() + intAt, nullptr, 10));
    }
    return call;
}

std::string HttpResponse(const std::string& xml) {
    // The connection stays open after a reply, so the length in bytes is what tells the client
    // where the body ends.
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

LoopbackServer::LoopbackServer(int port, Responder responder)
    : listener(::socket(AF_INET, SOCK_STREAM, 0)), respond(std::move(responder)) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    if (listener < 0) {
        throw std::runtime_error(address + ": socket: " + std::strerror(errno));
    }
    const int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &where.sin_addr);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(listener, 64) != 0) {
        // The reason is saved first because close may overwrite errno. The close is needed here: a
        // constructor that throws never reaches the destructor.
        const std::string reason = std::strerror(errno);
        ::close(listener);
        throw std::runtime_error(address + ": " + reason);
    }
}

LoopbackServer::~LoopbackServer() {
    ::close(listener);
}

void LoopbackServer::Serve() {
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        // Every reply leaves in one send; without this the tail of a large
        // one can wait for the client's delayed acknowledgement.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        std::thread(ServeConnection, fd, std::cref(respond)).detach();
    }
}

}  // namespace zarn::bench
