// The methods of each family, in the order of the client's operations.

#pragma once

#include "service.h"

namespace zarn::simulator {

// "zarnRemoteAPI.init", ".login", ".release".
void AddRegistrationMethods(MethodTable& table);
// getDiskHealth, getDriveInfo.
void AddDiskMethods(MethodTable& table);
// The LUN methods: create (both kinds), read, edit, delete, map, unmap.
void AddLunMethods(MethodTable& table);
// createPool, removePool, getPoolInfo, getVolsInfo.
void AddPoolMethods(MethodTable& table);
// createTarget, getTargetInfo, the access list, getIscsiAllInfo.
void AddIscsiMethods(MethodTable& table);
// Network, service binding, model limits, system, device, enclosure.
void AddSystemMethods(MethodTable& table);

}  // namespace zarn::simulator
