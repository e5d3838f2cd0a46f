#pragma once

// The texts of XML-RPC scalar elements, read with the rules of the XML-RPC
// library the service has always been checked against: what it refuses is
// refused here, what it accepts gives the same value.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::norvo::xmlrpc {

// Each returns the empty text on success, else what is wrong with `text`.
// `max` is the largest value of the integer's width; the smallest is -max - 1.
std::string ReadIntText(std::string_view element, std::string_view text, int64_t max, int64_t& out);
std::string ReadBooleanText(std::string_view text, bool& out);
std::string ReadDoubleText(std::string_view text, double& out);
std::string CheckDateTimeText(std::string_view text);
std::string CheckBase64Text(std::string_view text);

}  // namespace zarn::norvo::xmlrpc
