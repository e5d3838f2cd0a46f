#pragma once

#include <cstdint>

// The two Windows calls the library needs, behind one small interface. On
// Windows they are the real RegGetValueA and GetLocalTime. On other hosts a
// registry file stands in for the registry and the C library for the clock.
namespace zarn::dorvi::host {

// --- Registry ---

// Return codes of RegGetValueA that the library tells apart.
constexpr int32_t kErrorSuccess = 0;
constexpr int32_t kErrorFileNotFound = 2;
constexpr int32_t kErrorMoreData = 234;
constexpr int32_t kErrorUnsupportedType = 1630;

// Flags of RegGetValueA: only string values; the 64-bit view of the registry.
constexpr uint32_t kRrfRtRegSz = 0x00000002;
constexpr uint32_t kRrfSubkeyWow6464Key = 0x00010000;

// The product's key below HKEY_LOCAL_MACHINE.
constexpr char kProductKey[] = "SOFTWARE\\ZARN\\DORVI";

// Environment variable naming the registry file of a non-Windows host, and
// the file read when it is unset or empty.
constexpr char kRegistryFileVariable[] = "ZARN_REGISTRY_FILE";
constexpr char kDefaultRegistryFile[] = "/etc/zarn/registry.reg";

// RegGetValueA on HKEY_LOCAL_MACHINE, without type output. Copies the value
// with its terminating NUL into `data` and sets *dataSize to the bytes
// copied. With `data` null, only sets *dataSize to the bytes needed. Returns
// kErrorMoreData (and the bytes needed) when *dataSize is too small,
// kErrorFileNotFound for a missing registry file, key or value, and
// kErrorUnsupportedType for a value of another type than `flags` allow.
//
// The registry file is the registry editor's export format, UTF-16LE with a
// byte-order mark or 8-bit text, CRLF or LF. Key and value names match
// without regard to ASCII case; "@" is the default value (empty valueName).
// Only quoted values are strings; dword:, hex: and hex(n): values are not.
// String escapes are \\ and \"; any other backslash stays as written.
// Lines that do not parse are skipped. The file is read on every call.
int32_t GetRegistryValue(const char* subKey, const char* valueName, uint32_t flags, void* data,
                         uint32_t* dataSize);

// --- Clock ---

// The fields of the Windows SYSTEMTIME, in its order.
struct SystemTime {
    uint16_t year = 0;
    uint16_t month = 0;
    uint16_t dayOfWeek = 0;
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t milliseconds = 0;
};

// The local wall-clock time, as Windows' GetLocalTime gives it.
SystemTime GetLocalTime();

}  // namespace zarn::dorvi::host
