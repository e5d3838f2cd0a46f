#pragma once

#include <norvo/disk.h>

#include "xmlrpc/pool_decoders.h"
#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {

// One disk struct (an element of a device's "diskList").
DiskInfo CreateDiskInfo(const XmlRpcMap& disk);

// The replies of getDiskHealth and getDriveInfo: keys at the top level.
DiskHealth CreateDiskHealth(const XmlRpcMap& reply);
DriveInfo CreateDriveInfo(const XmlRpcMap& reply);

// The reply of getEnclosure; each pool's RAID entries are completed with the
// disk lists of the group of the same raidId.
Enclosure CreateEnclosure(const XmlRpcMap& reply);

// The completion step of CreateEnclosure: each pool's RAID entry takes the
// disk lists of the last group of its raidId in raidList (and the level -3
// when any such group is a one-disk mirror of a level-1 entry).
void CompletePoolRaids(Enclosure& enclosure);
void CompletePoolRaids(Enclosure& enclosure, DiskEntryBudget& budget);

}  // namespace zarn::norvo::xmlrpc
