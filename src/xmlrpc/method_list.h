// The remote surface: every method of the management service, one row each,
// in the order of the operations that call them. A row is
// NORVO_METHOD(constant, "name"), and whoever includes this file defines
// NORVO_METHOD first: methods.h makes the constants of the rows (what the
// client's calls name) and the list of them all (what must cover every
// method, the reply fuzzer), so a method added here reaches both by itself.
// No include guard: each inclusion expands the rows anew.

NORVO_METHOD(kInit, "zarnRemoteAPI.init")
NORVO_METHOD(kLogin, "zarnRemoteAPI.login")
NORVO_METHOD(kRelease, "zarnRemoteAPI.release")
NORVO_METHOD(kGetDiskHealth, "zarnRemoteAPI.getDiskHealth")
NORVO_METHOD(kGetDriveInfo, "zarnRemoteAPI.getDriveInfo")
NORVO_METHOD(kCreateBlockBasedLun, "zarnRemoteAPI.createBlockBasedLunWithSector")
NORVO_METHOD(kCreateFileBasedLun, "zarnRemoteAPI.createFileBasedLunOnTarget")
NORVO_METHOD(kGetLunInfo, "zarnRemoteAPI.getLunInfo")
NORVO_METHOD(kGetLunList, "zarnRemoteAPI.getLunList")
NORVO_METHOD(kEditIscsiLunCapacity, "zarnRemoteAPI.editIscsiLunCapacity")
NORVO_METHOD(kEditIscsiLunStatus, "zarnRemoteAPI.editIscsiLunStatus")
NORVO_METHOD(kDeleteIscsiLun, "zarnRemoteAPI.deleteIscsiLun")
NORVO_METHOD(kMapLunToTarget, "zarnRemoteAPI.mapLuntoTarget")  // lower-case t
NORVO_METHOD(kUnmapLunFromTarget, "zarnRemoteAPI.unmapLunFromTarget")
NORVO_METHOD(kGetNetworkInfo, "zarnRemoteAPI.getNetworkInfo")
NORVO_METHOD(kGetServiceBinding, "zarnRemoteAPI.getServiceBinding")
NORVO_METHOD(kCreatePool, "zarnRemoteAPI.createPool")
NORVO_METHOD(kRemovePool, "zarnRemoteAPI.removePool")
NORVO_METHOD(kGetPoolInfo, "zarnRemoteAPI.getPoolInfo")
NORVO_METHOD(kCreateTarget, "zarnRemoteAPI.createTarget")
NORVO_METHOD(kGetTargetInfo, "zarnRemoteAPI.getTargetInfo")
NORVO_METHOD(kAddTargetInitByIqnWithAlias, "zarnRemoteAPI.addTargetInitByIqnWithAlias")
NORVO_METHOD(kDeleteIscsiAcl, "zarnRemoteAPI.deleteIscsiAcl")
NORVO_METHOD(kGetVolsInfo, "zarnRemoteAPI.getVolsInfo")
NORVO_METHOD(kGetIscsiAllInfo, "zarnRemoteAPI.getIscsiAllInfo")
NORVO_METHOD(kGetModelLimit, "zarnRemoteAPI.getModelLimit")
NORVO_METHOD(kGetSystemInfo, "zarnRemoteAPI.getSystemInfo")
NORVO_METHOD(kGetDeviceInfo, "zarnRemoteAPI.getDeviceInfo")
NORVO_METHOD(kGetEnclosure, "zarnRemoteAPI.getEnclosure")
