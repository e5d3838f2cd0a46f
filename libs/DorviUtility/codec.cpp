#include "codec.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <dorvi/exception.h>

#include "host_api.h"

namespace zarn::dorvi {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kNotInAlphabet = 0xFF;

constexpr char kPasswordKeyValue[] = "PasswordKey";
constexpr char kDefaultPasswordKey[] = "Vurel Kompa, Ltda.";

constexpr std::array<uint8_t, 256> MakeValueTable() {
    std::array<uint8_t, 256> values{};
    for (uint8_t& value : values) {
        value = kNotInAlphabet;
    }
    for (uint8_t position = 0; position < 64; ++position) {
        values[static_cast<uint8_t>(kAlphabet[position])] = position;
    }
    return values;
}

// Value of each byte in the alphabet; fixed before the library can be used.
constexpr std::array<uint8_t, 256> kValueOf = MakeValueTable();

// Three bytes from four values, of which the first `count` are kept.
void AppendGroup(const std::array<uint8_t, 4>& group, size_t count, std::string& out) {
    const unsigned w = group[0];
    const unsigned x = group[1];
    const unsigned y = group[2];
    const unsigned z = group[3];
    const char bytes[3] = {static_cast<char>(((w << 2) + ((x >> 4) & 3)) & 0xFF),
                           static_cast<char>(((x << 4) + ((y >> 2) & 15)) & 0xFF),
                           static_cast<char>(((y << 6) + z) & 0xFF)};
    out.append(bytes, count);
}

// An absent or empty value keeps the default: an empty key would leave
// nothing to XOR with.
std::string ReadPasswordKey() noexcept {
    try {
        const uint32_t flags = host::kRrfRtRegSz | host::kRrfSubkeyWow6464Key;
        uint32_t size = 0;
        if (host::GetRegistryValue(host::kProductKey, kPasswordKeyValue, flags, nullptr, &size) !=
                host::kErrorSuccess ||
            size <= 1) {
            return kDefaultPasswordKey;
        }
        std::string key(size, '\0');
        if (host::GetRegistryValue(host::kProductKey, kPasswordKeyValue, flags, key.data(),
                                   &size) != host::kErrorSuccess) {
            return kDefaultPasswordKey;
        }
        key.erase(std::find(key.begin(), key.end(), '\0'), key.end());
        return key.empty() ? std::string(kDefaultPasswordKey) : key;
    } catch (...) {
        return kDefaultPasswordKey;
    }
}

// Read once, when the library is loaded.
const std::string passwordKey = ReadPasswordKey();

}  // namespace

std::string CodecBase64::Encode(const std::string&) const {
    throw Exception("unsupported operation");
}

std::string CodecBase64::Decode(const std::string& text) const {
    std::string out;
    // Reserved once, so that no reallocation leaves a copy of the bytes
    // behind in freed memory.
    out.reserve((text.size() / 4 + 1) * 3);
    std::array<uint8_t, 4> group{};
    size_t filled = 0;
    for (const char c : text) {
        if (c == '=') {
            break;
        }
        group[filled++] = kValueOf[static_cast<uint8_t>(c)];
        if (filled == group.size()) {
            AppendGroup(group, 3, out);
            filled = 0;
        }
    }
    if (filled > 0) {
        std::fill(group.begin() + static_cast<std::ptrdiff_t>(filled), group.end(), kNotInAlphabet);
        AppendGroup(group, filled - 1, out);
    }
    return out;
}

std::string DecodePassword(const std::string& stored) {
    const std::string& key = PasswordKey();
    std::string password = CodecBase64().Decode(stored);
    for (size_t i = 0; i < password.size(); ++i) {
        password[i] = static_cast<char>(password[i] ^ key[i % key.size()]);
    }
    return password;
}

const std::string& PasswordKey() {
    return passwordKey;
}

DecodedPassword::DecodedPassword(const std::string& stored) : text(DecodePassword(stored)) {}

// Written through a volatile pointer so that the stores are not dropped as
// dead.
DecodedPassword::~DecodedPassword() {
    volatile char* bytes = text.data();
    for (size_t i = 0; i < text.size(); ++i) {
        bytes[i] = '\0';
    }
}

}  // namespace zarn::dorvi
