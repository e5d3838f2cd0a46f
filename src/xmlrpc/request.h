#pragma once

// The common frame of every request except init and release: the client
// identifier first, the operation's own values, the query flag for reads, the
// time limit last.

#include <cstdint>
#include <initializer_list>
#include <string>

#include <xmlrpc-c/base.hpp>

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
                    std::initializer_list<xmlrpc_c::value> own = {});

// Scalar parameters, spelled as the XML-RPC type they travel as.
inline xmlrpc_c::value Int(int32_t v) {
    return xmlrpc_c::value_int(v);
}
inline xmlrpc_c::value Boolean(bool v) {
    return xmlrpc_c::value_boolean(v);
}
inline xmlrpc_c::value Double(double v) {
    return xmlrpc_c::value_double(v);
}
inline xmlrpc_c::value String(const std::string& v) {
    return xmlrpc_c::value_string(v);
}

}  // namespace zarn::norvo::xmlrpc
