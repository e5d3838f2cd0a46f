// A plain xmlrpc-c client of 127.0.0.1:11169, for requests that the client
// library would never send, and small readers of the replies.

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/client.hpp>

namespace zarn::simulator::testing {

using Values = std::vector<xmlrpc_c::value>;

// --- Values ---

xmlrpc_c::value Int(int32_t number);
xmlrpc_c::value Str(const std::string& text);
xmlrpc_c::value Bool(bool flag);
xmlrpc_c::value Double(double number);
xmlrpc_c::value Array(const Values& items);

// --- Readers (fail the test, and throw, when the value has another shape) ---

xmlrpc_c::value Member(const xmlrpc_c::value& reply, const std::string& key);
int32_t ResultCode(const xmlrpc_c::value& reply);
std::string ResultMessage(const xmlrpc_c::value& reply);
std::string Text(const xmlrpc_c::value& value);
int32_t IntOf(const xmlrpc_c::value& value);
std::vector<xmlrpc_c::value> Items(const xmlrpc_c::value& value);
// One line that shows the whole value, members in key order.
std::string Dump(const xmlrpc_c::value& value);

class RawClient {
  public:
    RawClient();
    ~RawClient();

    // The reply; throws std::runtime_error with the fault's code and text when
    // the reply is a fault.
    xmlrpc_c::value Call(const std::string& method, const Values& params);
    // The fault code of a call answered with a fault; nothing when the reply
    // was a value.
    std::optional<int> FaultOf(const std::string& method, const Values& params);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Sends `request` as it is over a new connection to 127.0.0.1:11169 and
// returns what came back before the server closed or a second passed.
std::string SendRawHttp(const std::string& request);

}  // namespace zarn::simulator::testing
