#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <norvo/disk.h>
#include <norvo/iscsi.h>
#include <norvo/move_only_class.h>
#include <norvo/pool.h>

namespace zarn::norvo {

// One network port of the NAS with its IPv4 and (optional) IPv6 settings.
struct NORVO_EXPORT NetworkInterface : MoveOnlyClass {
    struct NORVO_EXPORT IPv4Info : MoveOnlyClass {
        bool enabled = false;  // true for every decoded port
        std::string ip;
        std::string netmask;
    };
    struct NORVO_EXPORT IPv6Info : MoveOnlyClass {
        bool enabled = false;  // false when the NAS reports no IPv6 entry
        std::string ipv6;
        uint32_t prefixLength = 0;
    };

    IPv4Info ipv4Info;
    IPv6Info ipv6Info;
    int32_t interfaceSlotID = 0;
    bool status = false;
    bool isManagePort = false;
    std::string interfaceName;
    std::string macAddress;
};

struct NORVO_EXPORT NetworkInfo : MoveOnlyClass {
    std::vector<NetworkInterface> interfaces;
};

// Which network services are bound to which interfaces:
// service name -> interface name -> enabled.
struct NORVO_EXPORT ServiceBindingInfo : MoveOnlyClass {
    bool enableServBind = false;
    std::map<std::string, std::map<std::string, bool>> serviceList;
};

// Whether the model belongs to one of the library's listed model families.
enum class ModelType : int32_t {
    Listed = 0,
    Unlisted = 1,
};

struct NORVO_EXPORT SystemInfo : MoveOnlyClass {
    std::string serialNumber;
    std::string modelName;
    std::string internalModelName;
    std::vector<ControllerId> controllers;
    ModelType modelType = ModelType::Unlisted;
};

// The disks and RAID groups of the NAS.
struct NORVO_EXPORT DeviceInfo : MoveOnlyClass {
    std::vector<DiskInfo> diskList;
    std::vector<RaidInfo> raidList;
};

enum class ModelFeature : int32_t {
    FlexibleVolume = 0,
    SambaA4 = 1,
    Snapshot = 2,
};

// What the NAS model supports, in the units the service reports. minPoolSize
// and maxCacheVolNum are never reported and keep their initial values.
struct NORVO_EXPORT ModelLimit : MoveOnlyClass {
    std::set<ModelFeature> features;
    int32_t maxPoolNum = -1;
    uint64_t maxPoolSize = std::numeric_limits<uint64_t>::max();
    uint64_t minPoolSize = 0;
    int32_t maxVolNum = -1;
    uint64_t maxVolSize = std::numeric_limits<uint64_t>::max();
    uint64_t minVolSize = 0;
    int32_t maxCacheVolNum = -1;
    uint64_t maxCacheVolSize = std::numeric_limits<uint64_t>::max();
    uint64_t minCacheVolSize = 0;
};

}  // namespace zarn::norvo
