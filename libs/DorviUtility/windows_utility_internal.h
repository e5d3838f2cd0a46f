#pragma once

#include <string>

#include "host_api.h"

namespace zarn::dorvi::util {

// The 16-digit stamp of util::GetLocalTime for a given clock reading.
std::string FormatTimeStamp(const host::SystemTime& time);

}  // namespace zarn::dorvi::util
