#pragma once

#include <norvo/disk.h>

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

}  // namespace zarn::norvo::xmlrpc
