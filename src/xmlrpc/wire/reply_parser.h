#pragma once

// Reads one XML-RPC methodResponse as it arrives, chunk by chunk, into a
// value document, with no copy of the whole body.
//
//   <methodResponse><params><param><value>...</value></param></params></methodResponse>
//   <methodResponse><fault><value><struct>faultCode int, faultString string
//   </struct></value></fault></methodResponse>
//
// The reply is held to the rules of the XML-RPC library the service has
// always been checked against (child counts, scalar texts, the fault's
// members, values nested at most kMaxValueDepth deep) and to the XML rules
// of the parser that library reads with (reply_scanner.h). Beyond them: no
// DOCTYPE (so no entity can expand), no element nested deeper than kMaxDepth
// (a guard: the value limit comes first in any reply the rules admit), no
// byte order mark; nothing here recurses, so no reply can overflow the stack.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "xmlrpc/wire/reply_sink.h"
#include "xmlrpc/wire/value.h"

namespace zarn::norvo::xmlrpc {

class ReplyParser final : public ReplySink {
  public:
    static constexpr size_t kMaxDepth = 256;
    // Values within values, the reply's own included, as that library counts.
    static constexpr size_t kMaxValueDepth = 64;

    // `method` names the call in error messages.
    explicit ReplyParser(std::string method);
    ~ReplyParser() override;
    ReplyParser(const ReplyParser&)            = delete;
    ReplyParser& operator=(const ReplyParser&) = delete;

    // Both throw XmlRpcError (MalformedReply) at the first fault, saying what
    // is wrong and where; after that the parser takes no more input.
    void Feed(const char* data, size_t size) override;
    void Finish();  // the body has ended

    // The body will be about `bytes` long: room for its values is made once,
    // instead of growing step by step. Call before the first Feed.
    void SizeHint(size_t bytes) override;

    // After Finish.
    bool IsFault() const;
    int32_t FaultCode() const;
    const std::string& FaultString() const;
    // The reply's one parameter; throws XmlRpcError (Fault) for a fault.
    Value Result() const;

  private:
    struct State;

    [[noreturn]] void Fail(const std::string& what) const;
    [[noreturn]] void Refused() const;

    std::string method;
    std::unique_ptr<State> state;
    bool done = false;
};

// The whole `body` through `parser` (a ReplyParser, or one that reads as it
// does), `chunk` bytes at a time (all at once when 0); returns the result or
// throws as the parser does.
template <class Parser>
Value ReadReply(Parser& parser, const char* body, size_t size, size_t chunk) {
    if (chunk == 0) {
        chunk = size;
    }
    for (size_t at = 0; at < size; at += chunk) {
        parser.Feed(body + at, std::min(chunk, size - at));
    }
    parser.Finish();
    return parser.Result();
}

// The same through a ReplyParser of its own.
Value ParseReply(const std::string& method, const char* body, size_t size, size_t chunk = 0);

}  // namespace zarn::norvo::xmlrpc
