#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include <dorvi/export.h>

namespace zarn::dorvi {

// The support library's failure; what() is the message, unchanged. Distinct
// from the client library's zarn::norvo::Exception.
class DORVI_EXPORT Exception : public std::exception {
  public:
    explicit Exception(std::string text) : message(std::move(text)) {}
    ~Exception() override = default;
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

// A failed host platform call, with its return code. Not an Exception: a
// handler for Exception does not catch it. what() is "Unknown exception".
class DORVI_EXPORT WindowsApiException : public std::exception {
  public:
    explicit WindowsApiException(int32_t code) : errorCode(code) {}
    ~WindowsApiException() override = default;
    const char* what() const noexcept override { return "Unknown exception"; }

    int32_t errorCode;
};

}  // namespace zarn::dorvi
