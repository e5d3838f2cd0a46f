#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <norvo/move_only_class.h>

namespace zarn::norvo {

// One iSCSI LUN: the decoded description of an existing LUN, and the request
// of CreateLun and EditIscsiLunCapacity. lunType 0 is a block-based LUN in
// the pool poolID; any other value a file-based LUN at lunPath. The
// service's status 3 is reported as 0; -1 is the error status.
struct NORVO_EXPORT LunInfo : MoveOnlyClass {
    int32_t lunStatus = 0;
    bool encryptionEnabled = false;
    bool isLocked = false;
    bool isThinProvision = false;
    std::string lunNaa;
    std::string lunName;  // at most 128 bytes for CreateLun; unique
    std::string lunPath;
    std::string poolID;
    uint64_t blockSize = 0;
    uint64_t lunCapacity = 0;  // bytes; sent to the service in GiB
    uint32_t lunIndex = 0;
    uint32_t sectorSize = 0;  // request only: never read from a reply
    int32_t lunType = 0;
    double progress = 0.0;
    int32_t Owner = 0;
    std::vector<uint32_t> lunTargetList;  // indexes of the targets it is mapped to
};

}  // namespace zarn::norvo
