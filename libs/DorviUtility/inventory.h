#pragma once

#include <filesystem>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <string>

#include <dorvi/nas.h>

namespace zarn::dorvi {

// The inventory file inside the data folder. Other hosts than Windows take
// "/", where a backslash would become part of the file name.
#ifdef _WIN32
constexpr char kPathSeparator[] = "\\";
#else
constexpr char kPathSeparator[] = "/";
#endif
constexpr char kInventoryFileName[] = "NasInfoList.xml";

// A copy of the inventory file, parsed again when the file's last-write time
// differs from that of the last successful build. GetNasList serves the
// process-wide one.
class Inventory {
  public:
    // Gives the data folder or throws (util::GetProgramDataPath).
    using FolderSource = std::function<std::string()>;

    // Asks for the data folder now; if that fails, again at each Get until
    // it succeeds. Throws nothing, so loading the library never fails.
    explicit Inventory(FolderSource source) noexcept;

    // The current records; see GetNasList for what it throws. Thread-safe.
    const std::list<Nas>& Get();

  private:
    const std::string& PathLocked();

    FolderSource folderSource;

    // The inventory lock: guards the members below and every rebuild.
    std::mutex lock;
    std::optional<std::string> path;
    std::optional<std::filesystem::file_time_type> builtTime;
    // Every inventory built so far, the current one last. A replaced one is
    // kept, unchanged, until unload: readers on other threads may still
    // hold references into it.
    std::list<std::list<Nas>> generations;
};

}  // namespace zarn::dorvi
