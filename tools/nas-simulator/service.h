// The simulated management service: the method table, and the one path every
// call takes (registration check, handler, refusals and faults, log line).

#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/registry.hpp>

#include "nas_model.h"
#include "params.h"
#include "registrations.h"

namespace zarn::simulator {

// Everything a handler may read or change.
struct Simulator {
    NasModel nas;
    Registrations registrations;
};

enum class Access {
    // The handler reads every parameter itself (init, login, release).
    Open,
    // The first parameter is the client identifier and must name a logged-in
    // registration; the handler's Params start after it.
    LoggedIn,
};

// Reads the request and answers it. Throws Refusal for what the NAS will not
// do and xmlrpc_c::fault (through Params) for a malformed request; reads
// every parameter before it changes the model, so neither leaves a trace.
using Handler = xmlrpc_c::value (*)(Simulator& simulator, Params& params);

struct Method {
    const char* name;
    Access access;
    Handler handler;
};

using MethodTable = std::vector<Method>;

class Service {
  public:
    // `quiet` drops the log line of each call.
    Service(NasModel nas, bool quiet);

    // Adds every method of the contract to `registry`; the service must
    // outlive the registry's use.
    void AddTo(xmlrpc_c::registry& registry);

    // One call: the reply, a Failure struct for a refusal; throws
    // xmlrpc_c::fault for a malformed request or an unexpected error.
    xmlrpc_c::value Call(const Method& method, const xmlrpc_c::paramList& params);

    // "registrations: <made> made, <released> released", for the line the
    // simulator writes when it stops.
    std::string RegistrationSummary();

  private:
    // Serialises every call: the server runs connections on threads of
    // their own.
    std::mutex mutex;
    Simulator simulator;
    bool quiet;
};

}  // namespace zarn::simulator
