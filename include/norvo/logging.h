#pragma once

#include <norvo/export.h>

namespace zarn {

// The process-wide logging switch over glog. Logging is initialised once per
// process: by the host, or else by the first factory construction.
// Thread-safe: one lock serialises set-up and shut-down.
class Logging {
  public:
    // Initialises logging with the program name; `logDir` receives the log
    // files unless glog already has a folder configured. Only the first call
    // in a process takes effect. Creates `logDir` with its parents; throws
    // std::filesystem::filesystem_error when that fails (later calls then do
    // nothing). Writes "Log dir = <folder>" to stderr.
    NORVO_EXPORT static void Initialize(const char* programName, const char* logDir);

    // Shuts glog down when this process' logging is initialised.
    NORVO_EXPORT ~Logging();
    NORVO_EXPORT Logging& operator=(const Logging& other);

  private:
    Logging() = default;
};

}  // namespace zarn
