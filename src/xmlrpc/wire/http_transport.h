#pragma once

// HTTP for the calls of one client: one libcurl handle, POSTs to the fixed
// endpoint, each on a connection of its own that is closed after its answer,
// each reply streamed into a ReplySink as it arrives.

#include <cstddef>
#include <cstdint>
#include <string>

#include "xmlrpc/wire/reply_sink.h"

namespace zarn::norvo::xmlrpc {

class HttpTransport {
  public:
    // Reply XML beyond this many bytes is refused while it arrives.
    static constexpr size_t kReplySizeLimit = size_t{64} << 20;

    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport&)            = delete;
    HttpTransport& operator=(const HttpTransport&) = delete;

    // Posts `body` on a new connection and feeds the reply into `sink`
    // (without finishing it); the connection is closed afterwards. Neither
    // sends anything twice nor reads a byte that came before the request.
    // Waits at most `deadlineMs` for the whole exchange. Throws XmlRpcError:
    // Transport (curl's text), HttpStatus, ReplyTooLarge, MalformedReply (a
    // framing that cannot be trusted), or what the parser throws.
    void Post(const std::string& method, const std::string& body, int32_t deadlineMs,
              ReplySink& sink);

  private:
    void* handle;   // CURL*
    void* headers;  // curl_slist*
};

// curl's process-wide set-up, done once whichever thread comes first.
void SetUpCurlOnce();

}  // namespace zarn::norvo::xmlrpc
