// Any NasInfoList.xml: the input is written to a file, which the inventory's
// reader loads and parses; every record read is also written out as text.
// Every failure must be the library's Exception.

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <dorvi/exception.h>
#include <dorvi/nas.h>

#include "nas_reader.h"

namespace {

// One file for the whole run, removed when the process ends.
const std::string& InventoryFile() {
    static const std::string file = [] {
        std::string name =
            (std::filesystem::temp_directory_path() / "nas-list-fuzzer-XXXXXX").string();
        const int fd = mkstemp(name.data());
        if (fd >= 0) {
            close(fd);
        }
        return name;
    }();
    static const struct Remover {
        ~Remover() { unlink(InventoryFile().c_str()); }
    } remover;
    return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& file = InventoryFile();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        const auto document = zarn::dorvi::LoadXmlFile(file);
        std::ostringstream text;
        for (const zarn::dorvi::Nas& nas : zarn::dorvi::ParseNasList(*document)) {
            text << nas;
        }
    } catch (const zarn::dorvi::Exception&) {
        // A refused file is an answer.
    }
    return 0;
}
