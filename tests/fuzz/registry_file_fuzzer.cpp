// Any registry file: the stand-in for the Windows registry parses whatever
// it is given, 8-bit or UTF-16 text, and finds values in it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string contents(reinterpret_cast<const char*>(data), size);
    const auto registry = zarn::dorvi::host::RegistryFile::Parse(contents);
    for (const char* value : {"ProgramData", "PasswordKey", ""}) {
        if (const auto* found = registry.Find("SOFTWARE\\ZARN\\DORVI", value)) {
            // A value comes out of the file: UTF-16 text turned into UTF-8
            // takes at most 3 bytes for each 2.
            if (found->text.size() > size / 2 * 3 + size % 2) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
