/*
 * Builds the positional parameter list of a framed request; the initializer-list overload only
 * repacks its values for the other one, which fixes their order.
 */
#include "xmlrpc/request.h"

namespace zarn::norvo::xmlrpc {

RequestParams Frame(const FrameSettings& settings, RequestKind kind, const RequestParams& own) {
    RequestParams params;
    params.add(Int(settings.clientID));
    for (const Value& v : own) {
        params.add(v);
    }
    // With one own value, a read has four parameters and a write three.
    if (kind == RequestKind::Read) {
        params.add(Boolean(settings.queryFlag));
    }
    params.add(Int(settings.timeLimitMs));
    return params;
}

RequestParams Frame(const FrameSettings& settings, RequestKind kind,
                    std::initializer_list<Value> own) {
    RequestParams params;
    params.assign(own.begin(), own.end());
    return Frame(settings, kind, params);
}

}  // namespace zarn::norvo::xmlrpc
