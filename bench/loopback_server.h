#pragma once

// A minimal HTTP/1.1 server on the loopback interface: it reads each POST,
// picks out the XML-RPC method name and the first int parameter, and sends
// back bytes it was handed ready-made. Its own cost per request is a few
// microseconds, so a client timed against it is timed alone.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zarn::bench {

// What the server looks at in a call.
struct CallSummary {
    std::string method;    // empty when the body holds no methodName
    int32_t firstInt = 0;  // the first <i4> or <int> parameter; 0 when none
};

// Reads `body` as an XML-RPC call, without parsing it fully.
CallSummary Summarize(const std::string& body);

class LoopbackServer {
  public:
    // Returns the whole HTTP response (status line, headers, body) for a call;
    // called from the connection threads at the same time.
    using Responder = std::function<std::shared_ptr<const std::string>(const CallSummary&)>;

    // Binds 127.0.0.1:`port` (SO_REUSEADDR) and listens. Throws
    // std::runtime_error naming the address and the system's reason when the
    // port is taken or cannot be bound.
    LoopbackServer(int port, Responder responder);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Accepts connections until the process ends, one thread per connection;
    // connections stay open for as many requests as the client sends.
    [[noreturn]] void Serve();

  private:
    int listener;
    Responder respond;
};

// The HTTP/1.1 200 response carrying `xml` as a text/xml body.
std::string HttpResponse(const std::string& xml);

}  // namespace zarn::bench
