#pragma once

// Decimal text parsing with the semantics and the exact error texts of the
// standard conversions the service's number texts were made for. libstdc++
// words its errors differently, so the texts are produced here.

#include <cstdint>
#include <string>

namespace zarn::norvo::xmlrpc {

// As strtoull in base 10: leading white space skipped, one optional sign,
// the longest run of digits, anything after it ignored; a minus sign negates
// modulo 2^64. Throws std::invalid_argument "invalid stoull argument" when no
// digit is found, std::out_of_range "stoull argument out of range" above 64 bits.
uint64_t ParseStoull(const std::string& text);

// The same rules for a 32-bit unsigned long: "invalid stoul argument",
// "stoul argument out of range" beyond 32 bits.
uint32_t ParseStoul(const std::string& text);

// As strtol for a signed 32-bit int: "invalid stoi argument",
// "stoi argument out of range".
int32_t ParseStoi(const std::string& text);

// As strtod: "invalid stod argument", "stod argument out of range".
double ParseStod(const std::string& text);

}  // namespace zarn::norvo::xmlrpc
