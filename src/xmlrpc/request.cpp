#include "xmlrpc/request.h"

namespace zarn::norvo::xmlrpc {

RequestParams Frame(const FrameSettings& settings, RequestKind kind, const RequestParams& own) {
    RequestParams params;
    params.add(Int(settings.clientID));
    for (unsigned int i = 0; i < own.size(); ++i) {
        params.add(own[i]);
    }
    if (kind == RequestKind::Read) {
        params.add(Boolean(settings.queryFlag));
    }
    params.add(Int(settings.timeLimitMs));
    return params;
}

RequestParams Frame(const FrameSettings& settings, RequestKind kind,
                    std::initializer_list<xmlrpc_c::value> own) {
    RequestParams params;
    for (const xmlrpc_c::value& v : own) {
        params.add(v);
    }
    return Frame(settings, kind, params);
}

}  // namespace zarn::norvo::xmlrpc
