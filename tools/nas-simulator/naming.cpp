/*
 * Checks names and makes up identifiers from the arguments alone, so the same serial number and
 * index give the same text in every run. The checks return a reason for the caller to build into
 * its message, or an empty string when the name is acceptable.
 */
#include "naming.h"

#include <cstdio>

namespace zarn::simulator {

namespace {

// FNV-1a: identifiers only need to be stable and differ between NAS units.
uint64_t Hash(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string Hex(uint64_t value, int digits) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    // Keeps the lowest digits, so 0x1234 with 3 digits gives "234". `digits` must lie between 0
    // and 16.
    return std::string(text + 16 - digits);
}

}  // namespace

std::string LunNameProblem(const std::string& name) {
    if (name.empty()) {
        return "a LUN name must not be empty";
    }
    if (name.size() > 128) {
        return "a LUN name has at most 128 bytes";
    }
    return std::string();
}

std::string TargetNameProblem(const std::string& name) {
    if (name.empty() || name.size() > 64) {
        return "a target name has 1 to 64 characters";
    }
    for (const char c : name) {
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!allowed) {
            return "a target name holds only a-z, 0-9, '-' and '.'";
        }
    }
    return std::string();
}

std::string LunNaa(const std::string& serialNumber, int64_t lunIndex) {
    // 1 + 15 + 16 digits make 32; the hash loses its top digit.
    return "6" + Hex(Hash(serialNumber), 15) + Hex(static_cast<uint64_t>(lunIndex), 16);
}

std::string PoolUuid(const std::string& serialNumber, int64_t poolNumber) {
    const std::string digits =
        Hex(Hash(serialNumber), 16) + Hex(static_cast<uint64_t>(poolNumber), 16);
    // Digits 12 and 16 give way to the fixed "4" and "8" of a UUID's version and variant. Pool 5
    // ends in "-000000000005".
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-4" + digits.substr(13, 3) + "-8" +
           digits.substr(17, 3) + "-" + digits.substr(20, 12);
}

}  // namespace zarn::simulator
