// A management service at the level of the socket, for the faults that an
// HTTP server library will not commit: a second response nobody asked for,
// headers that frame the body two ways, an endless interim status, a body in
// another encoding. It listens on 127.0.0.1:11169, answers init, login and
// release as the service does, and hands every other request to the test,
// which says what bytes go back. The same code runs on Winsock, so the tests
// built on it run under Wine in the Windows build as they are.

#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zarn::reliability {

struct RawRequest {
    std::string method;  // the text of <methodName>
    std::string body;
    int connection = 0;  // the service's number of the connection, from 1
};

// What goes back for one request, byte for byte.
struct RawAnswer {
    RawAnswer(std::string reply = {}) : bytes(std::move(reply)) {}  // NOLINT: plain bytes answer

    std::string bytes;  // status line, headers and body, as they are
    // Sent `pause` after `bytes` when not empty: an answer to no request.
    std::string later;
    std::chrono::milliseconds pause{0};
    // Sends `later` instead when the next request arrives, on any
    // connection: on this one, `pause` before that request is answered, so
    // that it comes while the next request is in flight.
    bool laterWithNextRequest = false;
    bool close = false;  // the connection is shut down after all of it
};

class RawService {
  public:
    using Handler = std::function<RawAnswer(const RawRequest&)>;

    // Throws std::runtime_error when 127.0.0.1:11169 cannot be listened on.
    explicit RawService(Handler handler);
    // Shuts every connection down and joins the service's threads.
    ~RawService();
    RawService(const RawService&) = delete;
    RawService& operator=(const RawService&) = delete;

    // Every request but those of init, login and release, in arrival order.
    std::vector<RawRequest> Requests() const;
    // The connections accepted so far.
    int Connections() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl;
};

// An HTTP/1.1 200 response with exactly `xml` as its body.
std::string HttpReply(const std::string& xml);
// The XML of a reply struct with resultCode 0, resultMessage "" and the
// members `members` (their XML, <member> elements).
std::string OkXml(const std::string& members);
// A <member> with a string value.
std::string StringMember(const std::string& name, const std::string& text);
// The first string parameter of a request, "" when there is none.
std::string FirstString(const RawRequest& request);

}  // namespace zarn::reliability
