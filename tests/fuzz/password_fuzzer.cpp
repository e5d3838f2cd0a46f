// Any stored password: the lenient Base64 decoder and the password decoder
// never fail, and the clear password is exactly as long as the decoded bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string stored(reinterpret_cast<const char*>(data), size);
    const std::string bytes = zarn::dorvi::CodecBase64().Decode(stored);
    const zarn::dorvi::DecodedPassword password(stored);
    // Four characters carry three bytes; decoding stops at the first '='.
    if (password.Text().size() != bytes.size() || bytes.size() > size / 4 * 3 + 2) {
        __builtin_trap();
    }
    return 0;
}
