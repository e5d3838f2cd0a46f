#pragma once

// The clients the scenarios share: one client library client per list size,
// initialised once outside any timing, and one raw xmlrpc-c client.

#include <cstdint>

#include <norvo/norvo_interface.h>

#include "raw_client.h"

namespace zarn::bench {

// An initialised client whose service identifier is `size`: the bench service
// answers it with lists of `size` entries. Throws when the service is not up.
norvo::Norvo& OurClient(uint32_t size);

// A client built by the factory but not initialised.
norvo::Norvo& OurFreshClient();

raw::Client& RawClient();

}  // namespace zarn::bench
