/*
 * Turns raw socket traffic into requests and scripted answers. One acceptor thread gives each
 * accepted connection a worker thread, which loops: read a request, send whatever was held for the
 * next request, get the answer, write its bytes. The workers share the request log, the held
 * answers and the socket list under one mutex, which is not held while sending, waiting or running
 * the handler. Shutdown rests on a stop flag that the loops look at between short waits, after
 * which threads are joined before sockets are closed. The free functions at the end build reply
 * text and pick strings out of requests.
 */
#include "reliability/raw_service.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace zarn::reliability {

namespace {

#if defined(_WIN32)
using Socket = SOCKET;
constexpr Socket kNoSocket = INVALID_SOCKET;
void CloseSocket(Socket s) {
    closesocket(s);
}
// Gives a positive result when the socket is readable, 0 on timeout and a negative one on error. A
// peer that hung up also counts as ready, and the recv that follows then reports the end.
int Poll(Socket s, int timeoutMs) {
    WSAPOLLFD entry{};
    entry.fd = s;
    entry.events = POLLRDNORM;
    return WSAPoll(&entry, 1, timeoutMs);
}
constexpr int kShutBoth = SD_BOTH;
#else
using Socket = int;
constexpr Socket kNoSocket = -1;
void CloseSocket(Socket s) {
    close(s);
}
int Poll(Socket s, int timeoutMs) {
    pollfd entry{};
    entry.fd = s;
    entry.events = POLLIN;
    return poll(&entry, 1, timeoutMs);
}
constexpr int kShutBoth = SHUT_RDWR;
#endif

// Bounds how long an idle thread takes to notice `stopping`.
constexpr int kPollMs = 20;

// Returns the text between the first `open` and the next `close` after it, or "" when either is
// missing. In "<string>a</string>", start is 0 and end is 9, so substr(8, 1) gives "a".
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const size_t start = text.find(open);
    if (start == std::string::npos) {
        return "";
    }
    const size_t end = text.find(close, start + open.size());
    return end == std::string::npos ? ""
                                    : text.substr(start + open.size(), end - start - open.size());
}

}  // namespace

struct RawService::Impl {
    Handler handler;
    Socket listener = kNoSocket;
    std::atomic<bool> stopping{false};
    std::thread acceptor;

    mutable std::mutex mutex;  // guards the members below
    std::vector<std::thread> workers;
    // A socket stays here, unclosed, until the destructor, even after its worker has ended. Its
    // handle therefore cannot be reused for a newer connection while a held answer still refers to
    // it.
    std::vector<Socket> open;
    std::vector<RawRequest> requests;
    int connections = 0;
    // An answer to no request, held for the next request (laterWithNextRequest).
    struct Held {
        Socket s;
        std::string bytes;
        std::chrono::milliseconds pause;
    };
    std::vector<Held> held;
#if defined(_WIN32)
    // Set only when WSAStartup succeeded, so that WSACleanup is paired with it.
    bool started = false;
#endif

    void Accept();
    void Serve(Socket s, int number);
    // Reads one request (headers and a Content-Length body) into `request`.
    bool Read(Socket s, std::string& buffer, RawRequest& request);
    bool Send(Socket s, const std::string& bytes);
    RawAnswer AnswerOf(const RawRequest& request);
    void Wait(std::chrono::milliseconds d);
    // Sends what was held for the next request, on its own connection.
    void SendHeld();
};

bool RawService::Impl::Send(Socket s, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take fewer bytes than offered, hence the loop. The cap of 1 MiB keeps the
        // length within the int that Winsock expects.
        const int chunk = static_cast<int>(std::min<size_t>(bytes.size() - sent, 1 << 20));
#if defined(MSG_NOSIGNAL)
        // Without this flag, writing to a connection the client has closed would raise SIGPIPE and
        // end the test process.
        const int flags = MSG_NOSIGNAL;
#else
        const int flags = 0;
#endif
        const auto n = send(s, bytes.data() + sent, chunk, flags);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// `buffer` outlives the call: bytes received beyond this request stay in it and begin the next
// one. Returns false when the peer closes, an error occurs or the service is stopping.
bool RawService::Impl::Read(Socket s, std::string& buffer, RawRequest& request) {
    size_t headerEnd = std::string::npos;
    size_t length = 0;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = buffer.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                // Header names are case-insensitive, so the search runs on a lowercased copy. With
                // no Content-Length the body counts as empty.
                std::string lower = buffer.substr(0, headerEnd);
                std::transform(lower.begin(), lower.end(), lower.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                const size_t at = lower.find("content-length:");
                length = at == std::string::npos
                             ? 0
                             : std::strtoul(lower.c_str() + at + sizeof "content-length:" - 1,
                                            nullptr, 10);
                headerEnd += 4;
            }
        }
        // If the blank line ends at byte 104 and the length is 20, the request is complete once
        // 124 bytes are buffered; anything after those is kept.
        if (headerEnd != std::string::npos && buffer.size() >= headerEnd + length) {
            request.body = buffer.substr(headerEnd, length);
            buffer.erase(0, headerEnd + length);
            request.method = Between(request.body, "<methodName>", "</methodName>");
            return true;
        }
        int ready = 0;
        while (ready == 0) {
            if (stopping) {
                return false;
            }
            ready = Poll(s, kPollMs);
        }
        char chunk[65536];
        const auto n = recv(s, chunk, sizeof chunk, 0);
        if (ready < 0 || n <= 0) {
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

RawAnswer RawService::Impl::AnswerOf(const RawRequest& request) {
    if (request.method == "zarnRemoteAPI.init") {
        return {
            HttpReply(OkXml("<member><name>clientID</name><value><int>5</int></value></member>"))};
    }
    if (request.method == "zarnRemoteAPI.login") {
        return {HttpReply(OkXml(""))};
    }
    if (request.method == "zarnRemoteAPI.release") {
        return {
            HttpReply("<?xml version=\"1.0\"?><methodResponse><params><param><value><int>0"
                      "</int></value></param></params></methodResponse>")};
    }
    {
        // The lock ends before the handler runs, so a handler may call Requests() or block without
        // stalling other connections. Handlers can run on several workers at once.
        std::lock_guard<std::mutex> guard(mutex);
        requests.push_back(request);
    }
    return handler(request);
}

// Sleeps in 5 ms slices so that a long pause does not delay shutdown.
void RawService::Impl::Wait(std::chrono::milliseconds d) {
    const auto until = std::chrono::steady_clock::now() + d;
    while (!stopping && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void RawService::Impl::SendHeld() {
    std::vector<Held> due;
    {
        std::lock_guard<std::mutex> guard(mutex);
        // Taking the whole list under the lock means one worker sends each held answer, and the
        // pauses are spent without the mutex.
        due.swap(held);
    }
    for (const Held& stray : due) {
        // The client may have closed that connection long ago.
        Send(stray.s, stray.bytes);
        Wait(stray.pause);
    }
}

void RawService::Impl::Serve(Socket s, int number) {
    std::string buffer;
    RawRequest request;
    request.connection = number;
    while (Read(s, buffer, request)) {
        // Comes before the answer is made, so a held answer reaches the client ahead of the reply
        // to this request.
        SendHeld();
        const RawAnswer answer = AnswerOf(request);
        if (!Send(s, answer.bytes)) {
            break;
        }
        if (!answer.later.empty() && answer.laterWithNextRequest) {
            std::lock_guard<std::mutex> guard(mutex);
            held.push_back({s, answer.later, answer.pause});
        } else if (!answer.later.empty()) {
            Wait(answer.pause);
            if (!Send(s, answer.later)) {
                break;
            }
        }
        if (answer.close) {
            // Only shuts the connection down; the handle is closed in the destructor.
            shutdown(s, kShutBoth);
            break;
        }
    }
}

void RawService::Impl::Accept() {
    while (!stopping) {
        if (Poll(listener, kPollMs) <= 0) {
            continue;
        }
        const Socket s = accept(listener, nullptr, nullptr);
        if (s == kNoSocket) {
            continue;
        }
        // Held until the worker is stored, so the new thread is in `workers` before it can log a
        // request.
        std::lock_guard<std::mutex> guard(mutex);
        open.push_back(s);
        const int number = ++connections;
        workers.emplace_back([this, s, number] { Serve(s, number); });
    }
}

RawService::RawService(Handler handler) : impl(std::make_unique<Impl>()) {
    impl->handler = std::move(handler);
#if defined(_WIN32)
    WSADATA data;
    impl->started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
#endif
    impl->listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (impl->listener == kNoSocket) {
        throw std::runtime_error("raw service: no socket");
    }
#if !defined(_WIN32)
    const int on = 1;
    // Lets a later test bind the port again while old connections linger in TIME_WAIT. Winsock
    // gives this option another meaning, so it is left out there.
    setsockopt(impl->listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(11169);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(impl->listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(impl->listener, 16) != 0) {
        // The destructor does not run for a constructor that throws, so the listener is closed
        // here.
        CloseSocket(impl->listener);
        throw std::runtime_error("raw service: cannot listen on 127.0.0.1:11169");
    }
    // Started last: the handler and the listener must be in place, and an earlier throw leaves no
    // thread to join.
    impl->acceptor = std::thread([this] { impl->Accept(); });
}

RawService::~RawService() {
    impl->stopping = true;
    // The acceptor goes first, so no worker can be added after the list is taken below.
    impl->acceptor.join();
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> guard(impl->mutex);
        // Joining happens outside the lock because a worker may still need the mutex to finish.
        workers.swap(impl->workers);
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // No thread is left to use these sockets, so no lock is needed.
    for (const Socket s : impl->open) {
        CloseSocket(s);
    }
    CloseSocket(impl->listener);
#if defined(_WIN32)
    if (impl->started) {
        WSACleanup();
    }
#endif
}

std::vector<RawRequest> RawService::Requests() const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    return impl->requests;
}

int RawService::Connections() const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    return impl->connections;
}

std::string HttpReply(const std::string& xml) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
           std::to_string(xml.size()) + "\r\n\r\n" + xml;
}

std::string OkXml(const std::string& members) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<methodResponse><params><param><value>"
           "<struct><member><name>resultCode</name><value><i4>0</i4></value></member>"
           "<member><name>resultMessage</name><value><string></string></value></member>" +
           members + "</struct></value></param></params></methodResponse>\r\n";
}

// `name` and `text` go in without XML escaping.
std::string StringMember(const std::string& name, const std::string& text) {
    return "<member><name>" + name + "</name><value><string>" + text + "</string></value></member>";
}

std::string FirstString(const RawRequest& request) {
    return Between(request.body, "<string>", "</string>");
}

}  // namespace zarn::reliability
