/*
 * Gives the library its registry read and its local clock, in one of two versions picked by the
 * preprocessor. On Windows both functions forward to the Win32 calls. Elsewhere a registry read
 * parses the registry file afresh, looks the value up and answers with RegGetValueA's codes and
 * size rules, so ReadPasswordKey can ask for the size and then the bytes in the same way on either
 * host. No state is kept between calls.
 */
#include "host_api.h"

#ifdef _WIN32

#include <windows.h>

namespace zarn::dorvi::host {

int32_t GetRegistryValue(const char* subKey, const char* valueName, uint32_t flags, void* data,
                         uint32_t* dataSize) {
    // DWORD is unsigned long, a different type from uint32_t, so the size goes through a local
    // instead of a cast pointer.
    DWORD size = dataSize != nullptr ? *dataSize : 0;
    const LSTATUS rc = ::RegGetValueA(HKEY_LOCAL_MACHINE, subKey, valueName, flags, nullptr, data,
                                      dataSize != nullptr ? &size : nullptr);
    // Written back whatever the return code, since the needed size also matters when the buffer
    // was too small.
    if (dataSize != nullptr) {
        *dataSize = size;
    }
    return rc;
}

SystemTime GetLocalTime() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return {now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
            now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
}

}  // namespace zarn::dorvi::host

#else

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "registry_file.h"

namespace zarn::dorvi::host {

namespace {

constexpr int32_t kErrorInvalidParameter = 87;

std::string RegistryFileName() {
    const char* name = std::getenv(kRegistryFileVariable);
    return name != nullptr && *name != '\0' ? name : kDefaultRegistryFile;
}

}  // namespace

int32_t GetRegistryValue(const char* subKey, const char* valueName, uint32_t flags, void* data,
                         uint32_t* dataSize) {
    // The size check and the copy below dereference dataSize, which is only sound because this
    // combination is turned away here.
    if (data != nullptr && dataSize == nullptr) {
        return kErrorInvalidParameter;
    }
    // The file holds the 64-bit view only, so the view flag changes nothing.
    const std::optional<RegistryFile> file = RegistryFile::Load(RegistryFileName());
    if (!file) {
        return kErrorFileNotFound;
    }
    const RegistryValue* value =
        file->Find(subKey != nullptr ? subKey : "", valueName != nullptr ? valueName : "");
    if (value == nullptr) {
        return kErrorFileNotFound;
    }
    if (!value->isString || (flags & kRrfRtRegSz) == 0) {
        return kErrorUnsupportedType;
    }
    // The terminating NUL counts: "abc" needs 4 bytes and an empty string 1, which is why
    // ReadPasswordKey takes a size of 1 or less as empty.
    const uint32_t needed = static_cast<uint32_t>(value->text.size() + 1);
    if (data == nullptr) {
        if (dataSize != nullptr) {
            *dataSize = needed;
        }
        return kErrorSuccess;
    }
    if (*dataSize < needed) {
        *dataSize = needed;
        return kErrorMoreData;
    }
    std::memcpy(data, value->text.c_str(), needed);
    *dataSize = needed;
    return kErrorSuccess;
}

SystemTime GetLocalTime() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto sinceEpoch = now.time_since_epoch();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    std::tm local{};
    // localtime_r fills the caller's own struct, so threads do not share the static buffer of
    // std::localtime.
    localtime_r(&seconds, &local);
    SystemTime time;
    // std::tm counts years from 1900 and months from 0, SYSTEMTIME from 0 and 1: tm_year 100 and
    // tm_mon 0 become 2000 and 1. Both count weekdays from Sunday as 0.
    time.year = static_cast<uint16_t>(local.tm_year + 1900);
    time.month = static_cast<uint16_t>(local.tm_mon + 1);
    time.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    time.day = static_cast<uint16_t>(local.tm_mday);
    time.hour = static_cast<uint16_t>(local.tm_hour);
    time.minute = static_cast<uint16_t>(local.tm_min);
    time.second = static_cast<uint16_t>(local.tm_sec);
    time.milliseconds = static_cast<uint16_t>(milliseconds);
    return time;
}

}  // namespace zarn::dorvi::host

#endif
