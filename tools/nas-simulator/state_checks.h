// Consistency of a NAS model read from a state file, and the values that the
// simulator derives instead of reading them.

#pragma once

#include "nas_model.h"

namespace zarn::simulator {

// Throws std::runtime_error naming the first inconsistency: unknown or
// repeated identifiers, a disk in two RAID groups, a RAID group in two pools,
// thick LUNs that do not fit their pool, owners that name no controller.
// Then fills in what follows from the rest: which disks are free for a new
// pool, each LUN's owner and (when missing) its NAA, the next numbers.
void CompleteAndCheck(NasModel& nas);

}  // namespace zarn::simulator
