// Small helpers shared by the support library's tests: a temporary folder,
// files written in one call, an environment variable set for one scope, and
// the glog lines written while a scope lasts.

#pragma once

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <glog/logging.h>

#include "support/scoped_env.h"
#include "support/temp_folder.h"

namespace zarn::dorvi::testing {

using zarn::testing::ScopedEnv;
using zarn::testing::TempFolder;

inline void WriteFile(const std::filesystem::path& file, const std::string& contents) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
}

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
