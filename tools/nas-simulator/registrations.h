// The registrations of the management service: "zarnRemoteAPI.init" hands
// out client identifiers, "zarnRemoteAPI.login" logs one in, and
// "zarnRemoteAPI.release" ends it.
//
// Not thread-safe: the service serialises every call.

#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "nas_model.h"

namespace zarn::simulator {

class Registrations {
  public:
    // A new identifier (0, 1, 2, ... never reused). Throws Refusal
    // (LimitReached) when too many registrations are open.
    int32_t Register(const std::string& host, int32_t port, int32_t protocol);
    // Logs the registration in when user and password are the NAS's. Throws
    // Refusal: NotRegistered for an unknown id, LoginRefused for wrong
    // credentials (the registration then stays, not logged in).
    void Login(int32_t clientID, const std::string& user, const std::string& password,
               const Credentials& accepted);
    // Ends the registration; false when the id names none.
    bool Release(int32_t clientID);
    // Throws Refusal (NotRegistered) unless the id names a logged-in
    // registration.
    void RequireLoggedIn(int32_t clientID) const;

    // Registrations made and released since the start: a host that leaves
    // registrations open shows as more made than released.
    int64_t Made() const { return next; }
    int64_t Released() const { return released; }

  private:
    struct Registration {
        std::string host;
        int32_t port = 0;
        int32_t protocol = 0;
        bool loggedIn = false;
    };

    std::map<int32_t, Registration> open;
    int32_t next = 0;
    int64_t released = 0;
};

}  // namespace zarn::simulator
