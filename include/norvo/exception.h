#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include <norvo/export.h>

namespace zarn::norvo {

// A failure that the library detected itself: a refused argument or state, a
// malformed reply, a failed value conversion. what() is the message, unchanged.
class NORVO_EXPORT Exception : public std::exception {
  public:
    explicit Exception(std::string text) : message(std::move(text)) {}
    ~Exception() override = default;
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

// The management service answered a call with a non-zero result code.
// what() reads "<method> FAILED: <resultMessage> (<resultCode>)".
class NORVO_EXPORT NorvoException : public Exception {
  public:
    NorvoException(std::string failedMethod, int32_t code, std::string text)
        : Exception(failedMethod + " FAILED: " + text + " (" + std::to_string(code) + ")"),
          method(std::move(failedMethod)),
          resultCode(code),
          resultMessage(std::move(text)) {}

    std::string method;
    int32_t resultCode;
    std::string resultMessage;
};

}  // namespace zarn::norvo
