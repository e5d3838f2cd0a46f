/*
 * Reads the product's data folder from the registry through the host layer and formats the local
 * clock as a sortable stamp.
 */
#include <dorvi/windows_utility.h>

#include <algorithm>
#include <cstdint>

#include <glog/logging.h>
#include <boost/format.hpp>

#include "host_api.h"
#include "windows_utility_internal.h"

namespace zarn::dorvi::util {

namespace {

constexpr char kProgramDataValue[] = "ProgramData";
constexpr uint32_t kBufferSize = 256;

}  // namespace

std::string GetProgramDataPath() {
    char buffer[kBufferSize] = {};
    uint32_t size = kBufferSize;
    const int32_t rc =
        host::GetRegistryValue(host::kProductKey, kProgramDataValue,
                               host::kRrfRtRegSz | host::kRrfSubkeyWow6464Key, buffer, &size);
    if (rc != host::kErrorSuccess) {
        LOG(ERROR) << rc;
        throw WindowsApiException(rc);
    }
    // The call may have changed size; capping it at 256 keeps the search for the terminator inside
    // buffer.
    char* end = buffer + (size < kBufferSize ? size : kBufferSize);
    return std::string(buffer, std::find(buffer, end, '\0'));
}

std::string FormatTimeStamp(const host::SystemTime& time) {
    // Integer division drops the last digit: 987 ms gives 98, which keeps the field at two digits.
    return (boost::format("%04d%02d%02d%02d%02d%02d%02d") % time.year % time.month % time.day %
            time.hour % time.minute % time.second % (time.milliseconds / 10))
        .str();
}

std::string GetLocalTime() {
    return FormatTimeStamp(host::GetLocalTime());
}

}  // namespace zarn::dorvi::util
