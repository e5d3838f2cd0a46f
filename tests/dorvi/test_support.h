// Small helpers shared by the support library's tests: a temporary folder,
// files written in one call, an environment variable set for one scope, and
// the glog lines written while a scope lasts.

#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <glog/logging.h>

namespace zarn::dorvi::testing {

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
            std::filesystem::path candidate = parent / ("dorvi-test-" + std::to_string(random()));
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

inline void WriteFile(const std::filesystem::path& file, const std::string& contents) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
}

// Sets (or, with no value, unsets) an environment variable and restores it.
class ScopedEnv {
  public:
    ScopedEnv(const char* variableName, const std::optional<std::string>& value)
        : name(variableName) {
        if (const char* old = getenv(name)) {
            previous = old;
        }
        Set(value);
    }
    ~ScopedEnv() { Set(previous); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const std::optional<std::string>& value) {
#ifdef _WIN32
        // An empty value removes the variable.
        _putenv_s(name, value ? value->c_str() : "");
#else
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
#endif
    }

    const char* name;
    std::optional<std::string> previous;
};

// One glog line as a sink receives it.
struct LogLine {
    google::LogSeverity severity;
    std::string fullFileName;
    std::string baseFileName;
    std::string message;
};

// Collects every glog line written while it lives, from any thread.
class LogCapture : public google::LogSink {
  public:
    LogCapture() { google::AddLogSink(this); }
    ~LogCapture() override { google::RemoveLogSink(this); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    using google::LogSink::send;
    void send(google::LogSeverity severity, const char* fullFileName, const char* baseFileName, int,
              const google::LogMessageTime&, const char* message, size_t messageLength) override {
        std::lock_guard<std::mutex> guard(mutex);
        lines.push_back(
            {severity, fullFileName, baseFileName, std::string(message, messageLength)});
    }

    std::vector<LogLine> Lines() const {
        std::lock_guard<std::mutex> guard(mutex);
        return lines;
    }

  private:
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

}  // namespace zarn::dorvi::testing
