// The HTTP side of the fake service: the Abyss server of xmlrpc-c on
// 127.0.0.1:11169, serving POST requests to "/zarnremoteapi.rem" and handing
// each one, as an Exchange, to a handler that decides how to answer it.

#ifndef NORVO_TESTS_FAKE_SERVICE_HTTP_SERVER_H_
#define NORVO_TESTS_FAKE_SERVICE_HTTP_SERVER_H_

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

struct _TSession;

namespace zarn::testing {

class Exchange;

class HttpServer {
  public:
    using Handler = std::function<void(Exchange&)>;

    // Binds and listens on 127.0.0.1:11169 (SO_REUSEADDR) and serves on
    // background threads, one per connection (Abyss's own). Throws
    // std::runtime_error naming 127.0.0.1:11169 when the socket cannot be
    // bound or the server not set up.
    explicit HttpServer(Handler handler);
    // Shuts every open connection down, stops the server and joins its threads.
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Connections that sent at least one request, since construction.
    int Connections() const;

    struct Impl;

  private:
    friend class Exchange;
    std::unique_ptr<Impl> impl;
};

// One HTTP request with its whole body read, and the ways to answer it. The
// handler calls one of Reply, Refuse, ReplyPartly and Close (Pause may come first);
// an exchange left unanswered gets an HTTP 500.
class Exchange {
  public:
    Exchange(_TSession* session, HttpServer::Impl& server, std::string body);

    // The request body as it arrived.
    const std::string& Body() const { return body; }
    // HTTP 200, text/xml, `reply` as the body; the connection stays open.
    void Reply(const std::string& reply);
    // HTTP `status` with a short text/html explanation; the connection stays open.
    void Refuse(uint16_t status);
    // Headers announcing the whole of `reply`, its first half, then the
    // connection is shut down.
    void ReplyPartly(const std::string& reply);
    // Shuts the connection down without a reply.
    void Close();
    // Waits `d`, or less when the server stops meanwhile.
    void Pause(std::chrono::milliseconds d);

    bool Answered() const { return answered; }

  private:
    void WriteStart(size_t length);
    void ShutDownConnection();

    _TSession* session;
    HttpServer::Impl& server;
    std::string body;
    bool answered = false;
};

}  // namespace zarn::testing

#endif  // NORVO_TESTS_FAKE_SERVICE_HTTP_SERVER_H_
