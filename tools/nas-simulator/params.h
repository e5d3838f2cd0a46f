// Reads a request's parameters in order, with the types of the contract.
// Every getter throws xmlrpc_c::fault (a type or index error) when the next
// parameter is missing or of another type, so a malformed request is
// answered with a fault before the model is touched.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xmlrpc-c/base.hpp>

namespace zarn::simulator {

class Params {
  public:
    // Reading starts at parameter `first`.
    explicit Params(const xmlrpc_c::paramList& requestParams, unsigned first = 0)
        : params(requestParams), next(first) {}

    int32_t Int() { return params.getInt(next++); }
    bool Boolean() { return params.getBoolean(next++); }
    double Double() { return params.getDouble(next++); }
    std::string String() { return params.getString(next++); }
    std::vector<xmlrpc_c::value> Array() { return params.getArray(next++); }

    // The end of a read request: the query flag, the time limit, nothing more.
    void EndRead();
    // The end of a write request: the time limit, nothing more.
    void EndWrite();
    // Nothing more may follow.
    void End() const { params.verifyEnd(next); }

  private:
    const xmlrpc_c::paramList& params;
    unsigned next;
};

}  // namespace zarn::simulator
