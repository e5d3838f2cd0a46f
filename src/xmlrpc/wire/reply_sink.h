#pragma once

// The one thing the transport knows of what reads a reply.

#include <cstddef>

namespace zarn::norvo::xmlrpc {

// Where the body of a reply goes as it arrives. Both may throw: the exchange
// then ends, and the transport throws that again.
class ReplySink {
  public:
    virtual ~ReplySink() = default;
    // The body will be about `bytes` long (its Content-Length); before the
    // first Feed, and not at all when the reply announces no length.
    virtual void SizeHint(size_t bytes)              = 0;
    virtual void Feed(const char* data, size_t size) = 0;
};

}  // namespace zarn::norvo::xmlrpc
