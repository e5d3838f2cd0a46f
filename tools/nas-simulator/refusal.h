// What the simulated NAS answers when it will not do what was asked: a
// non-zero "resultCode" and a "resultMessage" that says why.

#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zarn::simulator {

enum class ResultCode : int32_t {
    Ok = 0,
    NotRegistered = 1,  // the client identifier names no (logged-in) registration
    LoginRefused = 2,
    NotFound = 3,
    Duplicate = 4,
    NoSpace = 5,
    InUse = 6,
    InvalidValue = 7,
    LimitReached = 8,
};

// Thrown by handlers and lookups; the service turns it into the reply.
class Refusal : public std::runtime_error {
  public:
    Refusal(ResultCode resultCode, const std::string& message)
        : std::runtime_error(message), code(resultCode) {}

    ResultCode code;
};

[[noreturn]] inline void Refuse(ResultCode code, const std::string& message) {
    throw Refusal(code, message);
}

}  // namespace zarn::simulator
