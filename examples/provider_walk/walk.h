// The road of a CIM provider through libdorviutil, for one NAS: from a CIM
// object path to the NAS's client, the reads a provider makes, and a few
// changes that are read back and undone.

#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <dorvi/nas.h>
#include <norvo/norvo_interface.h>

namespace zarn::examples {

// The CIM namespace of the walk's object paths.
constexpr char kNamespace[] = "root/zarn";

// What the walk saw of one NAS, for the closing report.
struct NasReport {
    std::string systemName;
    size_t pools = 0;
    size_t luns = 0;
    size_t disks = 0;
    size_t disksNotOk = 0;
    size_t targets = 0;
    size_t initiators = 0;
    std::vector<std::string> changes;  // each made, read back and undone
};

// Finds the NAS and its client through an object path named after `nas`,
// shows what a provider reads of it, then makes and undoes the changes.
// Prints to `out`; throws WalkFailure naming the step that failed.
NasReport WalkNas(const dorvi::Nas& nas, std::ostream& out);

// Shows the NAS's identity, pools, LUNs, disks and iSCSI targets.
void ShowNas(const dorvi::Nas& nas, norvo::Norvo& client, NasReport& report, std::ostream& out);

// Creates a LUN, maps it to a target, lets an initiator in; reads each change
// back, then undoes them and checks that the NAS reads as before. A failure
// on the way undoes what was made (reported on stderr).
void ChangeAndUndo(const std::string& systemName, norvo::Norvo& client, NasReport& report,
                   std::ostream& out);

}  // namespace zarn::examples
