#include "fake_service/http_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <xmlrpc-c/abyss.h>

// Exported by xmlrpc-c's utility library, which allocates Abyss's error texts;
// its public headers do not declare it.
extern "C" void xmlrpc_strfree(const char* string);

namespace zarn::testing {

namespace {

constexpr char kAddress[] = "127.0.0.1";
constexpr uint16_t kPort = 11169;
constexpr char kPath[] = "/zarnremoteapi.rem";

// Abyss closes a connection after 30 requests unless told otherwise; a client
// keeps one connection for a whole test, however many calls it makes.
constexpr uint32_t kKeepaliveMaxRequests = 1u << 30;
// Abyss serves 15 connections at once by default and makes the next one wait;
// each client object of a test holds one.
constexpr unsigned int kMaxConnections = 256;
constexpr std::chrono::milliseconds kStopPoll(10);
// How long a stop waits for the connection threads before it terminates Abyss
// anyway (which then costs Abyss's own wait of 2 s).
constexpr std::chrono::milliseconds kStopPatience(1000);

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("fake service on " + std::string(kAddress) + ":" +
                             std::to_string(kPort) + ": " + what);
}

void FailOnAbyssError(const char* action, const char* error) {
    if (error != nullptr) {
        const std::string text = error;
        xmlrpc_strfree(error);
        Fail(std::string(action) + ": " + text);
    }
}

// Abyss does not set SO_REUSEADDR, so binding right after a stop would fail
// while the old connections sit in TIME_WAIT: the socket is ours.
int ListenOnLoopback() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail(std::string("socket() failed: ") + std::strerror(errno));
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(kPort);
    inet_pton(AF_INET, kAddress, &address.sin_addr);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        close(fd);
        Fail(std::string("cannot listen: ") + std::strerror(error));
    }
    return fd;
}

// A peer that goes away while Abyss writes must cost an EPIPE, not the
// process. Threads started later by this one inherit the mask.
void BlockSigpipeInThisThread() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

bool SameEndpoint(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

// Abyss keeps its connection sockets to itself. The ones it accepted are the
// sockets of this process whose own end is the service's address (clients in
// this process have it as their peer); `action` gets each with its peer.
template <class Action>
void ForEachServiceConnection(int listenFd, Action action) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) {
        return;
    }
    sockaddr_in service{};
    service.sin_port = htons(kPort);
    inet_pton(AF_INET, kAddress, &service.sin_addr);
    while (const dirent* entry = readdir(dir)) {
        const int fd = std::atoi(entry->d_name);
        if (fd == listenFd || fd == dirfd(dir) || entry->d_name[0] == '.') {
            continue;
        }
        sockaddr_in own{};
        sockaddr_in peer{};
        socklen_t ownLength = sizeof own;
        socklen_t peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) == 0 &&
            own.sin_family == AF_INET && SameEndpoint(own, service) &&
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 &&
            action(fd, peer)) {
            break;
        }
    }
    closedir(dir);
}

sockaddr_in PeerOf(TSession* session) {
    void* info = nullptr;
    SessionGetChannelInfo(session, &info);
    sockaddr_in peer{};
    std::memcpy(&peer, &static_cast<const abyss_unix_chaninfo*>(info)->peerAddr, sizeof peer);
    return peer;
}

}  // namespace

struct HttpServer::Impl {
    explicit Impl(Handler requestHandler);
    ~Impl() { Stop(); }

    // Undoes whatever the constructor got done; safe to call twice.
    void Stop();
    static void HandleRequest(void* self, TSession* session, abyss_bool* handled);
    // Waits `d`, or less when the server is being stopped.
    void WaitUnlessStopping(std::chrono::milliseconds d);

    Handler handler;
    int listenFd = -1;
    bool abyssInitialised = false;
    TChanSwitch* chanSwitch = nullptr;
    TServer server{};
    bool serverCreated = false;
    std::thread runner;

    // Guards the fields below.
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    int connectionThreads = 0;  // Abyss's connection threads that served a request
    int connections = 0;        // all that ever did
};

namespace {

// Marks an Abyss connection thread from its first request on. Its destructor
// runs when the thread ends, after Abyss has marked the connection finished.
struct ConnectionThread {
    HttpServer::Impl* server = nullptr;

    void Enter(HttpServer::Impl& impl) {
        if (server != nullptr) {
            return;
        }
        server = &impl;
        std::lock_guard<std::mutex> guard(impl.mutex);
        ++impl.connectionThreads;
        ++impl.connections;
    }

    ~ConnectionThread() {
        if (server != nullptr) {
            std::lock_guard<std::mutex> guard(server->mutex);
            --server->connectionThreads;
            server->changed.notify_all();
        }
    }
};

thread_local ConnectionThread connectionThread;

void ShutDownServiceConnections(int listenFd) {
    ForEachServiceConnection(listenFd, [](int fd, const sockaddr_in&) {
        shutdown(fd, SHUT_RDWR);
        return false;
    });
}

}  // namespace

HttpServer::Impl::Impl(Handler requestHandler) : handler(std::move(requestHandler)) {
    listenFd = ListenOnLoopback();
    try {
        const char* error = nullptr;
        AbyssInit(&error);
        FailOnAbyssError("AbyssInit", error);
        abyssInitialised = true;
        ChanSwitchUnixCreateFd(listenFd, &chanSwitch, &error);
        FailOnAbyssError("ChanSwitchUnixCreateFd", error);
        // No log file is named and the handler takes every request before
        // Abyss's file handler could: Abyss writes nothing anywhere.
        ServerCreateSwitch(&server, chanSwitch, &error);
        FailOnAbyssError("ServerCreateSwitch", error);
        serverCreated = true;
        ServerSetKeepaliveMaxConn(&server, kKeepaliveMaxRequests);
        ServerSetMaxConn(&server, kMaxConnections);
        ServerReqHandler3 handlerDefinition{};
        handlerDefinition.handleReq = &Impl::HandleRequest;
        handlerDefinition.userdata = this;
        abyss_bool added = FALSE;
        ServerAddHandler3(&server, &handlerDefinition, &added);
        if (!added) {
            Fail("ServerAddHandler3 failed");
        }
        ServerInit2(&server, &error);
        FailOnAbyssError("ServerInit2", error);
        runner = std::thread([this] {
            BlockSigpipeInThisThread();
            ServerRun(&server);
        });
    } catch (...) {
        Stop();
        throw;
    }
}

// After ServerTerminate, ServerRun interrupts the open connections but then
// sleeps 2 s whenever one of them has not finished yet. So the connections are
// shut down first (again while new ones come) and their threads awaited; only
// then is Abyss told to stop.
void HttpServer::Impl::Stop() {
    if (runner.joinable()) {
        std::unique_lock<std::mutex> lock(mutex);
        stopping = true;
        changed.notify_all();
        const auto deadline = std::chrono::steady_clock::now() + kStopPatience;
        while (connectionThreads > 0 && std::chrono::steady_clock::now() < deadline) {
            lock.unlock();
            ShutDownServiceConnections(listenFd);
            lock.lock();
            changed.wait_for(lock, kStopPoll, [this] { return connectionThreads == 0; });
        }
        lock.unlock();
        ServerTerminate(&server);
        runner.join();
    }
    if (serverCreated) {
        ServerFree(&server);
        serverCreated = false;
    }
    if (chanSwitch != nullptr) {
        ChanSwitchDestroy(chanSwitch);
        chanSwitch = nullptr;
    }
    if (abyssInitialised) {
        AbyssTerm();
        abyssInitialised = false;
    }
    if (listenFd >= 0) {
        close(listenFd);
        listenFd = -1;
    }
}

void HttpServer::Impl::WaitUnlessStopping(std::chrono::milliseconds d) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait_for(lock, d, [this] { return stopping; });
}

namespace {

void SendError(TSession* session, uint16_t status, const char* explanation) {
    ResponseStatus(session, status);
    ResponseError2(session, explanation);
}

// Reads the body the way xmlrpc-c's own server does: what Abyss has buffered
// first, then refills (which also sends "100 Continue" when the client asked).
bool ReadBody(TSession* session, std::string* body) {
    const char* lengthText = RequestHeaderValue(session, "content-length");
    if (lengthText == nullptr) {
        SendError(session, 411, "A Content-Length is required");
        return false;
    }
    char* end = nullptr;
    const unsigned long long length = std::strtoull(lengthText, &end, 10);
    if (end == lengthText || *end != '\0') {
        SendError(session, 400, "Invalid Content-Length");
        return false;
    }
    body->reserve(length);
    while (body->size() < length) {
        const char* chunk = nullptr;
        size_t chunkLength = 0;
        SessionGetReadData(session, length - body->size(), &chunk, &chunkLength);
        body->append(chunk, chunkLength);
        if (body->size() < length && !SessionRefillBuffer(session)) {
            SendError(session, 408, "Timed out waiting for the request body");
            return false;
        }
    }
    return true;
}

}  // namespace

void HttpServer::Impl::HandleRequest(void* self, TSession* session, abyss_bool* handled) {
    // Every request is ours: Abyss's default handler would serve files.
    *handled = TRUE;
    Impl& impl = *static_cast<Impl*>(self);
    connectionThread.Enter(impl);
    const TRequestInfo* info = nullptr;
    SessionGetRequestInfo(session, &info);
    if (std::strcmp(info->uri, kPath) != 0) {
        SendError(session, 404, "No such resource");
        return;
    }
    if (info->method != m_post) {
        SendError(session, 405, "Only POST is served");
        return;
    }
    std::string body;
    if (!ReadBody(session, &body)) {
        return;
    }
    Exchange exchange(session, impl, std::move(body));
    try {
        impl.handler(exchange);
    } catch (const std::exception& e) {
        // Nothing may unwind into Abyss's C code.
        if (!exchange.Answered()) {
            SendError(session, 500, e.what());
        }
        return;
    }
    if (!exchange.Answered()) {
        SendError(session, 500, "The request was not answered");
    }
}

// --- Exchange ---

Exchange::Exchange(TSession* abyssSession, HttpServer::Impl& httpServer, std::string requestBody)
    : session(abyssSession), server(httpServer), body(std::move(requestBody)) {}

void Exchange::WriteStart(size_t length) {
    answered = true;
    ResponseStatus(session, 200);
    ResponseContentType(session, "text/xml");
    ResponseContentLength(session, length);
    ResponseWriteStart(session);
}

void Exchange::ShutDownConnection() {
    const sockaddr_in peer = PeerOf(session);
    ForEachServiceConnection(server.listenFd, [&peer](int fd, const sockaddr_in& connected) {
        if (!SameEndpoint(connected, peer)) {
            return false;
        }
        shutdown(fd, SHUT_RDWR);
        return true;
    });
}

void Exchange::Reply(const std::string& reply) {
    WriteStart(reply.size());
    ResponseWriteBody(session, reply.data(), static_cast<xmlrpc_uint32_t>(reply.size()));
    ResponseWriteEnd(session);
}

void Exchange::Refuse(uint16_t status) {
    answered = true;
    SendError(session, status, "refused as scripted");
}

void Exchange::ReplyPartly(const std::string& reply) {
    WriteStart(reply.size());
    ResponseWriteBody(session, reply.data(), static_cast<xmlrpc_uint32_t>(reply.size() / 2));
    ShutDownConnection();
}

void Exchange::Close() {
    if (!answered) {
        // Abyss insists on a status once the handler returns; what it then
        // writes goes nowhere.
        answered = true;
        ResponseStatus(session, 500);
    }
    ShutDownConnection();
}

void Exchange::Pause(std::chrono::milliseconds d) {
    server.WaitUnlessStopping(d);
}

// --- HttpServer ---

HttpServer::HttpServer(Handler handler) : impl(std::make_unique<Impl>(std::move(handler))) {}

HttpServer::~HttpServer() = default;

int HttpServer::Connections() const {
    std::lock_guard<std::mutex> guard(impl->mutex);
    return impl->connections;
}

}  // namespace zarn::testing
