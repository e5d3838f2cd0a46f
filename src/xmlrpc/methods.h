#pragma once

// The remote surface: every method of the management service, in the order of
// the operations that call them.

namespace zarn::norvo::xmlrpc::method {

inline constexpr char kInit[]                 = "zarnRemoteAPI.init";
inline constexpr char kLogin[]                = "zarnRemoteAPI.login";
inline constexpr char kRelease[]              = "zarnRemoteAPI.release";
inline constexpr char kGetDiskHealth[]        = "zarnRemoteAPI.getDiskHealth";
inline constexpr char kGetDriveInfo[]         = "zarnRemoteAPI.getDriveInfo";
inline constexpr char kCreateBlockBasedLun[]  = "zarnRemoteAPI.createBlockBasedLunWithSector";
inline constexpr char kCreateFileBasedLun[]   = "zarnRemoteAPI.createFileBasedLunOnTarget";
inline constexpr char kGetLunInfo[]           = "zarnRemoteAPI.getLunInfo";
inline constexpr char kGetLunList[]           = "zarnRemoteAPI.getLunList";
inline constexpr char kEditIscsiLunCapacity[] = "zarnRemoteAPI.editIscsiLunCapacity";
inline constexpr char kEditIscsiLunStatus[]   = "zarnRemoteAPI.editIscsiLunStatus";
inline constexpr char kDeleteIscsiLun[]       = "zarnRemoteAPI.deleteIscsiLun";
inline constexpr char kMapLunToTarget[]       = "zarnRemoteAPI.mapLuntoTarget";  // lower-case t
inline constexpr char kUnmapLunFromTarget[]   = "zarnRemoteAPI.unmapLunFromTarget";
inline constexpr char kGetNetworkInfo[]       = "zarnRemoteAPI.getNetworkInfo";
inline constexpr char kGetServiceBinding[]    = "zarnRemoteAPI.getServiceBinding";
inline constexpr char kCreatePool[]           = "zarnRemoteAPI.createPool";
inline constexpr char kRemovePool[]           = "zarnRemoteAPI.removePool";
inline constexpr char kGetPoolInfo[]          = "zarnRemoteAPI.getPoolInfo";
inline constexpr char kCreateTarget[]         = "zarnRemoteAPI.createTarget";
inline constexpr char kGetTargetInfo[]        = "zarnRemoteAPI.getTargetInfo";
inline constexpr char kAddTargetInitByIqnWithAlias[] = "zarnRemoteAPI.addTargetInitByIqnWithAlias";
inline constexpr char kDeleteIscsiAcl[]              = "zarnRemoteAPI.deleteIscsiAcl";
inline constexpr char kGetVolsInfo[]                 = "zarnRemoteAPI.getVolsInfo";
inline constexpr char kGetIscsiAllInfo[]             = "zarnRemoteAPI.getIscsiAllInfo";
inline constexpr char kGetModelLimit[]               = "zarnRemoteAPI.getModelLimit";
inline constexpr char kGetSystemInfo[]               = "zarnRemoteAPI.getSystemInfo";
inline constexpr char kGetDeviceInfo[]               = "zarnRemoteAPI.getDeviceInfo";
inline constexpr char kGetEnclosure[]                = "zarnRemoteAPI.getEnclosure";

}  // namespace zarn::norvo::xmlrpc::method
