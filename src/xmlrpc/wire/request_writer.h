#pragma once

// The methodCall document of one request.

#include <string>
#include <vector>

#include "xmlrpc/wire/value.h"

namespace zarn::norvo::xmlrpc {

// Throws Exception, before anything is sent, for a parameter the service
// could not read back as it was meant: a text that is not UTF-8 of the Basic
// Multilingual Plane or that holds a character XML cannot carry (NUL and the
// other control characters but tab, line feed and carriage return), or a
// double that is not finite.
std::string WriteCall(const std::string& method, const std::vector<Value>& params);

}  // namespace zarn::norvo::xmlrpc
