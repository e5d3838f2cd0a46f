#include "inventory.h"

#include <system_error>
#include <utility>

#include "nas_reader.h"

namespace zarn::dorvi {

Inventory::Inventory(FolderSource source) noexcept : folderSource(std::move(source)) {
    try {
        PathLocked();
    } catch (...) {
        // Not an error yet: GetNasList reports it while it lasts.
    }
}

const std::list<Nas>& Inventory::Get() {
    std::lock_guard<std::mutex> guard(lock);
    const std::string& file = PathLocked();
    std::error_code error;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(file, error);
    if (error) {
        // The message names the operation; libstdc++ would word it otherwise.
        throw std::filesystem::filesystem_error("last_write_time", file, error);
    }
    if (builtTime == time) {
        return generations.back();
    }
    std::list<Nas> rebuilt = ParseNasList(*LoadXmlFile(file));
    generations.push_back(std::move(rebuilt));
    builtTime = time;
    return generations.back();
}

const std::string& Inventory::PathLocked() {
    if (!path) {
        path = folderSource() + kPathSeparator + kInventoryFileName;
    }
    return *path;
}

}  // namespace zarn::dorvi
