#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace zarn::testing {

// A fresh folder under the system's temporary folder, removed with its
// contents at the end of the scope.
class TempFolder {
  public:
    // create_directory fails on an existing name: the folder is new, also
    // with other processes making theirs at the same time.
    TempFolder() {
        std::random_device random;
        const std::filesystem::path parent = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = parent / ("norvo-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate)) {
                path = std::move(candidate);
                return;
            }
        }
        throw std::filesystem::filesystem_error("no fresh temporary folder", parent,
                                                std::make_error_code(std::errc::file_exists));
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;
};

}  // namespace zarn::testing
