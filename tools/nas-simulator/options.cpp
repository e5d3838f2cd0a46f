/*
 * Turns the argument vector into either filled options or an exit code. The parser walks the
 * arguments once, left to right, and stops at a help request or at the first argument it cannot
 * accept. Failures share one helper that prints to stderr and yields exit code 2. Whether a state
 * file was given is checked after the loop, so the options may come in any order.
 */
#include "options.h"

#include <iostream>

namespace zarn::simulator {

namespace {

constexpr char kUsage[] =
    "usage: nas-simulator --state FILE [--port N] [--quiet]\n"
    "  --state FILE  the simulated NAS, a JSON state file (required)\n"
    "  --port N      listen on 127.0.0.1:N instead of 127.0.0.1:11169\n"
    "  --quiet       no log line per call\n"
    "The NAS's password comes from the state file or, when the file gives none,\n"
    "from the environment variable NAS_SIMULATOR_PASSWORD.\n";

CommandLine Wrong(const std::string& problem) {
    std::cerr << "nas-simulator: " << problem << "\n" << kUsage;
    return CommandLine{std::nullopt, 2};
}

bool ParsePort(const std::string& text, uint16_t& port) {
    // Five digits at most, so std::stoul cannot overflow: "99999" gets past here and fails the
    // range check, "00080" gives 80. The port is written only on success.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const unsigned long number = std::stoul(text);
    if (number == 0 || number > 65535) {
        return false;
    }
    port = static_cast<uint16_t>(number);
    return true;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // False for the last argument, which keeps argv[++i] inside the vector; a trailing --port
        // then falls through to the "needs a value" branch.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return CommandLine{std::nullopt, 0};
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--state" && hasValue) {
            options.stateFile = argv[++i];
        } else if (arg == "--port" && hasValue) {
            if (!ParsePort(argv[++i], options.port)) {
                return Wrong(std::string("--port needs a number from 1 to 65535, not '") + argv[i] +
                             "'");
            }
        } else if (arg == "--state" || arg == "--port") {
            return Wrong(arg + " needs a value");
        } else {
            return Wrong("unknown argument '" + arg + "'");
        }
    }
    if (options.stateFile.empty()) {
        return Wrong("--state FILE is required");
    }
    return CommandLine{options, 0};
}

}  // namespace zarn::simulator
