/*
 * Turns the text a user typed for a LUN or target into its record, and builds the result that a
 * write reports. Both lookups take a short run of digits as an index and other text as a name, and
 * raise a Failure with a hint at the listing command when nothing matches. The descriptions, the
 * confirmation check and the change report hold no state, so a write can combine them freely, with
 * the confirmation before its first change.
 */
#include "write_support.h"

#include <algorithm>
#include <utility>

#include <dorvi/iscsi_utility.h>
#include <dorvi/status_utility.h>

namespace zarn::norvoctl {

namespace {

// Nine digits at most keep std::stoul and the cast to uint32_t in range: 999999999 is below
// 4294967295. A longer run of digits counts as a name.
bool IsIndex(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

norvo::LunInfo FindLun(norvo::Norvo& client, const std::string& lun, const std::string& system) {
    const std::string attempted = "finding LUN " + lun + " of " + system;
    return Attempt(attempted, [&] {
        std::vector<norvo::LunInfo> luns = client.GetLunList();
        if (IsIndex(lun)) {
            // The list is local to this lambda, so the record is moved out and returned by value.
            return std::move(dorvi::util::FindLun(luns, static_cast<uint32_t>(std::stoul(lun))));
        }
        const auto found = std::find_if(luns.begin(), luns.end(), [&](const norvo::LunInfo& each) {
            return each.lunName == lun;
        });
        // Names are compared exactly, including case, and the first match in list order wins.
        if (found == luns.end()) {
            throw Failure(kFailed, attempted, "no LUN has this index or name",
                          "norvoctl show " + system + " luns lists them");
        }
        return std::move(*found);
    });
}

const norvo::TargetInfo& FindTarget(const norvo::IscsiInfo& iscsi, const std::string& target,
                                    const std::string& system) {
    // The index goes first. If no target has it, the digits are tried as a name below, so a target
    // named "12" is found when no index 12 exists.
    if (IsIndex(target)) {
        const auto byIndex = dorvi::util::GetTargetMap(iscsi);
        const auto found = byIndex.find(static_cast<uint32_t>(std::stoul(target)));
        if (found != byIndex.end()) {
            return *found->second;
        }
    }
    for (const norvo::TargetInfo& each : iscsi.targetListInfo) {
        if (each.targetName == target) {
            // The reference points into `iscsi`, which the caller must keep alive while using it.
            return each;
        }
    }
    throw Failure(kFailed, "finding target " + target + " of " + system,
                  "no iSCSI target has this index or name",
                  "norvoctl show " + system + " targets lists them");
}

std::string Describe(const norvo::LunInfo& lun) {
    return "LUN " + std::to_string(lun.lunIndex) + " \"" + lun.lunName + "\"";
}

std::string Describe(const norvo::TargetInfo& target) {
    return "target " + std::to_string(target.targetIndex) + " \"" + target.targetName + "\"";
}

Result Changed(const std::string& system, const std::string& change, Json before, Json after,
               const std::string& table) {
    Result result;
    // The records are taken by value and moved in, so a caller can hand over its JSON without a
    // copy.
    result.document = {
        {"systemName", system},
        {"change", change},
        {"before", std::move(before)},
        {"after", std::move(after)},
    };
    result.text = system + ": " + change + "\n" + table;
    return result;
}

void RequireYes(const Arguments& args, const std::string& attempted) {
    // Throws rather than returning a flag, so a caller that ignores the check still cannot go on.
    if (!args.yes) {
        throw Failure(kWrongCommandLine, attempted, "refused without --yes",
                      "add --yes to go ahead");
    }
}

}  // namespace zarn::norvoctl
