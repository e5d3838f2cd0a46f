/*
 * Keeps the open registrations in a map keyed by client identifier. Registering adds an entry that
 * is not logged in, a login sets its flag, the login check tests that flag, and releasing erases
 * the entry. An unknown identifier throws, except on release, which reports it by returning false.
 */
#include "registrations.h"

#include <limits>

#include "refusal.h"

namespace zarn::simulator {

namespace {

// A client that registers in a loop must not grow the simulator without end.
constexpr size_t kMaxOpenRegistrations = 1024;

std::string Unknown(int32_t clientID) {
    return "The client identifier " + std::to_string(clientID) + " names no registration.";
}

}  // namespace

int32_t Registrations::Register(const std::string& host, int32_t port, int32_t protocol) {
    // The second test stops before next++ could overflow.
    if (open.size() >= kMaxOpenRegistrations || next == std::numeric_limits<int32_t>::max()) {
        throw Refusal(ResultCode::LimitReached,
                      "Too many registrations are open; release some first.");
    }
    const int32_t clientID = next++;
    open[clientID] = Registration{host, port, protocol, false};
    return clientID;
}

void Registrations::Login(int32_t clientID, const std::string& user, const std::string& password,
                          const Credentials& accepted) {
    const auto found = open.find(clientID);
    if (found == open.end()) {
        throw Refusal(ResultCode::NotRegistered, Unknown(clientID));
    }
    if (user != accepted.user || password != accepted.password) {
        // A failed attempt also cancels an earlier successful login, so RequireLoggedIn refuses
        // this client until it logs in again.
        found->second.loggedIn = false;
        throw Refusal(ResultCode::LoginRefused, "Login refused: wrong user name or password.");
    }
    found->second.loggedIn = true;
}

bool Registrations::Release(int32_t clientID) {
    // Releasing the same identifier twice counts once, so Released() cannot exceed Made().
    if (open.erase(clientID) == 0) {
        return false;
    }
    ++released;
    return true;
}

void Registrations::RequireLoggedIn(int32_t clientID) const {
    const auto found = open.find(clientID);
    if (found == open.end()) {
        throw Refusal(ResultCode::NotRegistered, Unknown(clientID));
    }
    // Same code as for an unknown identifier; only the message tells the two cases apart.
    if (!found->second.loggedIn) {
        throw Refusal(ResultCode::NotRegistered,
                      "The client identifier " + std::to_string(clientID) +
                          " names a registration that is not logged in.");
    }
}

}  // namespace zarn::simulator
