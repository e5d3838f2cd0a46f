#pragma once

// What the bench service and the raw twins say on the wire: the endpoint and
// the method names of the scenarios, written out as a service would know them.

namespace zarn::bench::wire {

inline constexpr char kHost[] = "127.0.0.1";
inline constexpr int kPort = 11169;
inline constexpr char kEndpoint[] = "http://127.0.0.1:11169/zarnremoteapi.rem";
inline constexpr char kPath[] = "/zarnremoteapi.rem";

inline constexpr char kInit[] = "zarnRemoteAPI.init";
inline constexpr char kLogin[] = "zarnRemoteAPI.login";
inline constexpr char kRelease[] = "zarnRemoteAPI.release";
inline constexpr char kGetLunInfo[] = "zarnRemoteAPI.getLunInfo";
inline constexpr char kGetLunList[] = "zarnRemoteAPI.getLunList";
inline constexpr char kGetPoolInfo[] = "zarnRemoteAPI.getPoolInfo";
inline constexpr char kCreateBlockBasedLun[] = "zarnRemoteAPI.createBlockBasedLunWithSector";
inline constexpr char kGetIscsiAllInfo[] = "zarnRemoteAPI.getIscsiAllInfo";
inline constexpr char kGetEnclosure[] = "zarnRemoteAPI.getEnclosure";
inline constexpr char kGetSystemInfo[] = "zarnRemoteAPI.getSystemInfo";

// The list sizes of the scenarios: 48000 LUNs is the largest list whose
// reply stays under the 64 MiB limit of reply XML.
inline constexpr int kListSizes[] = {1, 100, 1000, 10000, 48000};

// The request time limit every read and write carries.
inline constexpr int kTimeoutMs = 30000;

}  // namespace zarn::bench::wire
