// norvoctl: what the storage libraries see of the NAS units of the inventory,
// through the road a CIM provider takes: the data folder from the registry,
// NasInfoList.xml in it, and the support library's logged-in client of each
// NAS. Output is aligned tables, or with --json one JSON document; a failure
// is one line on stderr (JSON with --json) and an exit code (see --help).

#include <cstring>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>

#include <norvo/logging.h>

#include "command_line.h"
#include "commands.h"
#include "failure.h"
#include "session.h"

namespace zarn::norvoctl {

namespace {

// Whether the command line asks for JSON, for failures found before the
// parser could say so.
bool WantsJson(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            return true;
        }
    }
    return false;
}

int Fail(const Failure& failure, bool json) {
    std::cout.flush();
    if (json) {
        std::cerr << Json{{"error", failure.Json()}}.dump() << "\n";
    } else {
        std::cerr << "norvoctl: " << failure.Line() << "\n";
    }
    return failure.exitCode;
}

// As a host does before any client exists. Its set-up line ("Log dir = ")
// would come before every command's output on stderr, which carries nothing
// but norvoctl's own failure line: it is written into nothing.
void StartLogging() {
    std::ostringstream discarded;
    std::streambuf* const stderrBuffer = std::cerr.rdbuf(discarded.rdbuf());
    Logging::Initialize("norvoctl", "");
    std::cerr.rdbuf(stderrBuffer);
}

int Run(const Arguments& args, Command command) {
    StartLogging();
    Result result;
    {
        Session session;
        result = command(session, args);
    }
    if (args.json) {
        std::cout << result.document.dump(2) << "\n";
    } else {
        std::cout << result.text;
    }
    return result.exitCode;
}

}  // namespace

}  // namespace zarn::norvoctl

int main(int argc, char** argv) {
    using namespace zarn::norvoctl;
    Arguments args;
    Command command = nullptr;
    CLI::App app("", "norvoctl");
    BuildCommandLine(app, args, command);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& wrong) {
        return Fail(Failure(kWrongCommandLine, "reading the command line", wrong.what(),
                            "see " + ParsedCommand(app) + " --help"),
                    WantsJson(argc, argv));
    }
    try {
        return Run(args, command);
    } catch (const Failure& failure) {
        return Fail(failure, args.json);
    } catch (...) {
        return Fail(DescribeCurrentException(kFailed, "running norvoctl"), args.json);
    }
}
