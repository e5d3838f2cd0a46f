// The state file: a JSON description of the simulated NAS (STATE.md lists
// its keys), read once at start.

#pragma once

#include <string>

#include "nas_model.h"

namespace zarn::simulator {

// Reads and checks the state file. Throws std::runtime_error whose message
// names the file and the offending place (e.g. "pools[1].poolCapacity: ...")
// when the file cannot be read, is no JSON, misses a key, holds a value of
// the wrong kind or describes an inconsistent NAS.
NasModel LoadState(const std::string& path);

// The model from JSON text, checked as LoadState does; `source` names the
// text in messages.
NasModel ParseState(const std::string& text, const std::string& source);

}  // namespace zarn::simulator
