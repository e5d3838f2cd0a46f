#pragma once

// HTTP for the calls of one client: one libcurl handle, POSTs to the fixed
// endpoint, each reply streamed into a ReplySink as it arrives.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "xmlrpc/wire/reply_sink.h"

namespace zarn::norvo::xmlrpc {

class HttpTransport {
  public:
    // Reply XML beyond this many bytes is refused while it arrives.
    static constexpr size_t kReplySizeLimit = size_t{64} << 20;

    enum class Connection {
        // The kept connection, opened when needed. When the service closed it
        // without a word, curl sends the request once more on a new one: only
        // for requests that may reach the service twice.
        Kept,
        // A connection of its own, closed afterwards: the request reaches the
        // service at most once, and a dropped connection is an error.
        Fresh,
    };

    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&)            = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Posts `body` and feeds the reply into `sink` (without finishing it).
    // Waits at most `deadlineMs` for the whole exchange. Throws XmlRpcError:
    // Transport (curl's text), HttpStatus, ReplyTooLarge, MalformedReply (a
    // framing that cannot be trusted), or what the parser throws.
    void Post(const std::string& method, const std::string& body, Connection connection,
              int32_t deadlineMs, ReplySink& sink);

    // The sockets curl has open for this handle, kept by its open and close
    // callbacks (curl_socket_t values).
    struct Sockets;

  private:
    void* handle;   // CURL*
    void* headers;  // curl_slist*
    std::unique_ptr<Sockets> sockets;
};

// curl's process-wide set-up, done once whichever thread comes first.
void SetUpCurlOnce();

}  // namespace zarn::norvo::xmlrpc
