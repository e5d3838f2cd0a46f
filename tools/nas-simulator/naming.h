// Names and identifiers of the simulated NAS: the rules that names obey and
// the identifiers it makes up for new LUNs and pools.

#pragma once

#include <cstdint>
#include <string>

namespace zarn::simulator {

// Why `name` cannot name a LUN (1 to 128 bytes), or empty when it can.
std::string LunNameProblem(const std::string& name);
// Why `name` cannot name a target (1 to 64 of a-z, 0-9, '-', '.'), or empty
// when it can: the name becomes part of the target's IQNs.
std::string TargetNameProblem(const std::string& name);

// A stable NAA identifier (32 hexadecimal digits) for a LUN of this NAS.
std::string LunNaa(const std::string& serialNumber, int64_t lunIndex);
// A stable UUID text for the pool of this NAS with that number.
std::string PoolUuid(const std::string& serialNumber, int64_t poolNumber);

}  // namespace zarn::simulator
