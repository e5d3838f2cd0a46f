#pragma once

#include <string>

#include <dorvi/exception.h>
#include <dorvi/export.h>

// What the support library needs from the host. Both functions are safe to
// call from any thread.
namespace zarn::dorvi::util {

// The product's data folder: the registry string value "ProgramData" of
// HKEY_LOCAL_MACHINE\SOFTWARE\ZARN\DORVI (64-bit view), exactly as stored.
// Read on every call. Throws WindowsApiException with the registry's return
// code (2: missing, 234: 256 bytes or more, 1630: not a string), after
// logging the code at error level.
DORVI_EXPORT std::string GetProgramDataPath();

// The local time as 16 digits: year, month, day, hour, minute, second and
// hundredths of a second (YYYYMMDDhhmmsscc). Throws nothing of its own.
DORVI_EXPORT std::string GetLocalTime();

}  // namespace zarn::dorvi::util
