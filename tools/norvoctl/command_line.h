// The command line of norvoctl: its commands, their arguments and help.

#pragma once

#include <string>

#include <CLI/CLI.hpp>

#include "commands.h"

namespace zarn::norvoctl {

// Declares every command in `app`. Parsing fills `args` and sets `command`
// to the command chosen.
void BuildCommandLine(CLI::App& app, Arguments& args, Command& command);

// "norvoctl lun create": the commands the parser has reached, for the hint of
// a wrong command line.
std::string ParsedCommand(const CLI::App& app);

}  // namespace zarn::norvoctl
