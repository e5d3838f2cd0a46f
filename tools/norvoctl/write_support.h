// What the writes share: finding the records that the command line names,
// and reporting a change.

#pragma once

#include <string>
#include <vector>

#include <norvo/iscsi.h>
#include <norvo/lun.h>
#include <norvo/norvo_interface.h>

#include "commands.h"

namespace zarn::norvoctl {

// --- Lookups ---

// The LUN named by its lunIndex (decimal digits) or its lunName, from the
// LUN list; throws Failure (kFailed) for an unknown one.
norvo::LunInfo FindLun(norvo::Norvo& client, const std::string& lun, const std::string& system);

// The target of `iscsi` named by its targetIndex (decimal digits) or its
// targetName; throws Failure (kFailed) for an unknown one.
const norvo::TargetInfo& FindTarget(const norvo::IscsiInfo& iscsi, const std::string& target,
                                    const std::string& system);

// "LUN 4 \"name\"", "target 0 \"vmware\"": how the writes name what they touch.
std::string Describe(const norvo::LunInfo& lun);
std::string Describe(const norvo::TargetInfo& target);

// --- Confirmation and the report of a change ---

// Refuses `attempted` (kWrongCommandLine) unless --yes was given.
void RequireYes(const Arguments& args, const std::string& attempted);

// The document {"systemName", "change", "before", "after"} (null where a
// record does not exist) and the text: `change` on one line, then `table`.
Result Changed(const std::string& system, const std::string& change, Json before, Json after,
               const std::string& table);

}  // namespace zarn::norvoctl
