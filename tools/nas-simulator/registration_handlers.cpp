// init:    host, port, protocol, time limit          -> { clientID }
// login:   clientID, user, password, extra, time limit -> {}
// release: clientID                                  -> bare int, 0 or 1 (unknown id)

#include <xmlrpc-c/base.hpp>

#include "handlers.h"
#include "replies.h"

namespace zarn::simulator {

namespace {

xmlrpc_c::value Init(Simulator& simulator, Params& p) {
    const std::string host = p.String();
    const int32_t port = p.Int();
    const int32_t protocol = p.Int();
    p.EndWrite();
    const int32_t clientID = simulator.registrations.Register(host, port, protocol);
    return Ok({{"clientID", xmlrpc_c::value_int(clientID)}});
}

xmlrpc_c::value Login(Simulator& simulator, Params& p) {
    const int32_t clientID = p.Int();
    const std::string user = p.String();
    const std::string password = p.String();
    p.String();  // always empty
    p.EndWrite();
    simulator.registrations.Login(clientID, user, password, simulator.nas.credentials);
    return Ok();
}

// The one reply that is no struct.
xmlrpc_c::value Release(Simulator& simulator, Params& p) {
    const int32_t clientID = p.Int();
    p.End();
    return xmlrpc_c::value_int(simulator.registrations.Release(clientID) ? 0 : 1);
}

}  // namespace

void AddRegistrationMethods(MethodTable& table) {
    table.push_back({"zarnRemoteAPI.init", Access::Open, &Init});
    table.push_back({"zarnRemoteAPI.login", Access::Open, &Login});
    table.push_back({"zarnRemoteAPI.release", Access::Open, &Release});
}

}  // namespace zarn::simulator
