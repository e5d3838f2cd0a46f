// The command line of nas-simulator.

#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zarn::simulator {

struct Options {
    std::string stateFile;
    // The management service's port; others only for the simulator's own tests.
    uint16_t port = 11169;
    // No log line per call.
    bool quiet = false;
};

struct CommandLine {
    std::optional<Options> options;  // empty: exit with exitCode
    int exitCode = 0;
};

// Reads `nas-simulator --state FILE [--port N] [--quiet]`. --help prints the
// usage (exit code 0); a wrong command line prints the reason and the usage
// to stderr (exit code 2).
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace zarn::simulator
