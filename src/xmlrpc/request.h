#pragma once

// The common frame of every request except init and release: the client
// identifier first, the operation's own values, the query flag for reads, the
// time limit last.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {

enum class RequestKind {
    Read,   // carries the query flag before the time limit
    Write,  // does not
};

struct FrameSettings {
    int32_t clientID;
    bool queryFlag;
    int32_t timeLimitMs;
};

RequestParams Frame(const FrameSettings& settings, RequestKind kind, const RequestParams& own);
RequestParams Frame(const FrameSettings& settings, RequestKind kind,
                    std::initializer_list<Value> own = {});

// One request as it goes out: what it asks and how long the service has.
// Every request, read or write, travels at most once on a connection of its
// own (HttpTransport).
struct Request {
    const char* method;
    RequestParams params;
    int32_t timeLimitMs;  // the service's; the transport waits a grace period more
};

// Parameters, spelled as the XML-RPC type they travel as.
inline Value Int(int32_t v) {
    return Value::Int(v);
}
inline Value Boolean(bool v) {
    return Value::Bool(v);
}
inline Value Double(double v) {
    return Value::Double(v);
}
inline Value String(const std::string& v) {
    return Value::String(v);
}
// An array parameter, its elements in order.
inline Value Array(const std::vector<Value>& elements) {
    return Value::Array(elements);
}

}  // namespace zarn::norvo::xmlrpc
