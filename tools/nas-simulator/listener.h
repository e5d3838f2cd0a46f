// The listening socket of the simulator, bound by us rather than by the
// server so that it carries SO_REUSEADDR: a restart right after a stop must
// not fail while old connections sit in TIME_WAIT.

#pragma once

#include <cstdint>

namespace zarn::simulator {

// A socket listening on 127.0.0.1:`port`. Throws std::runtime_error naming
// the address and the reason (e.g. "127.0.0.1:11169 is in use").
int ListenOnLoopback(uint16_t port);

}  // namespace zarn::simulator
