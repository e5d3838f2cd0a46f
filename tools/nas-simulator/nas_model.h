// The simulated NAS: plain records for everything the management service
// reports, and the lookups that the handlers share. Lookups that fail throw
// Refusal, so a handler reads as the happy path.
//
// Not thread-safe: the service serialises every call on the model.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zarn::simulator {

struct Credentials {
    std::string user;
    std::string password;
};

struct Controller {
    std::string name;          // "SCA", "SCB"
    std::string serialNumber;  // what an inventory lists for this controller
};

struct SystemIdentity {
    std::string serialNumber;
    std::string modelName;
    std::string internalModelName;
    std::vector<Controller> controllers;  // one or two
};

struct ModelLimits {
    bool isFlexibleVolumeSupport = false;
    bool isSambaA4Support = false;
    bool isSnapshotSupport = false;
    int32_t maxPoolNum = 0;
    uint64_t maxPoolSize = 0;
    int32_t maxVolNum = 0;
    uint64_t maxVolSize = 0;
    uint64_t minVolSize = 0;
    uint64_t maxCacheVolSize = 0;
    uint64_t minCacheVolSize = 0;
};

struct Disk {
    std::string hdNo;  // the disk's identifier in RAID lists and requests
    int32_t hdStatus = 0;
    bool isCreatable = true;  // free for a new pool
    bool hdGlobalSpare = false;
    bool hdIfssd = false;
    std::string pdType;
    std::string hdRevision;
    uint64_t capacityBytes = 0;
    int32_t hdRpm = 0;
    std::string modelFamily;
    std::string model;
    std::string serial;
    int32_t healthSummary = 0;
};

struct RaidGroup {
    int32_t raidId = 0;
    int32_t raidLevel = 0;
    std::vector<std::string> pdList;  // disk hdNo values
    std::vector<std::string> spareHdList;
};

struct Pool {
    std::string poolID;
    std::string poolName;
    std::string poolUuid;
    std::string poolOwner;
    int32_t poolStatus = 0;
    uint64_t poolCapacity = 0;
    uint64_t poolFreesize = 0;
    double lunMetaReserveRatio = 0.0;
    std::vector<int32_t> raidIds;  // the pool's RAID groups
};

struct Volume {
    std::string volPath;
    std::string poolID;
};

struct Lun {
    int32_t lunIndex = 0;
    std::string lunName;
    std::string lunNaa;
    int32_t lunType = 0;  // 0 block-based, otherwise file-based
    std::string lunPath;  // file-based LUNs only
    std::string poolID;
    bool isThinProvision = false;
    uint64_t lunCapacity = 0;
    uint64_t blockSize = 512;
    int32_t lunStatus = 0;
    double progress = 100.0;
    bool encryptionEnabled = false;
    bool isLocked = false;
    int32_t Owner = 0;
    std::vector<int32_t> lunTargetList;  // target indexes, in mapping order
};

struct Portal {
    bool bServiceEnable = true;
    int32_t servicePort = 3260;
    bool bISNSEnable = false;
    std::string ISNSIP;
    std::string targetIQNPrefix;
    std::string targetIQNPostfix;
};

struct Target {
    int32_t targetIndex = 0;
    std::string targetName;
    std::string targetOwner;  // "SCA", "SCB"; empty on a one-controller NAS
    int32_t targetStatus = 1;
    std::vector<std::string> targetAclList;  // initiator IQNs
};

struct NetworkPort {
    int32_t interfaceSlotID = 0;
    std::string interfaceName;
    std::string macAddress;
    int32_t status = 1;  // link up when not 0
    bool isManagePort = false;
    std::string ip;
    std::string netmask;
    bool hasIpv6 = false;
    bool ipv6Enabled = false;
    std::string ipv6;
    int32_t prefixLength = 0;
};

struct BoundService {
    std::string name;
    std::vector<std::string> interfaces;  // names of the ports it is enabled on
};

struct ServiceBinding {
    bool enableServBind = false;
    std::vector<BoundService> services;
};

struct NasModel {
    Credentials credentials;
    SystemIdentity system;
    ModelLimits limits;
    std::vector<Disk> disks;
    std::vector<RaidGroup> raids;
    std::vector<Pool> pools;
    std::vector<Volume> volumes;
    std::vector<Lun> luns;
    Portal portal;
    std::vector<Target> targets;
    std::vector<NetworkPort> ports;
    ServiceBinding serviceBinding;

    // Numbers handed to the next LUN, target and RAID group; never reused
    // while the simulator runs, so a stale number cannot name a newer object.
    int64_t nextLunIndex = 0;
    int64_t nextTargetIndex = 0;
    int64_t nextRaidId = 0;
    int64_t nextPoolNumber = 1;

    // --- Lookups: each throws Refusal (NotFound) naming what is missing ---

    Disk& FindDisk(const std::string& hdNo);
    RaidGroup& FindRaid(int32_t raidId);
    Pool& FindPool(const std::string& poolID);
    Lun& FindLun(int32_t lunIndex);
    Target& FindTarget(int32_t targetIndex);
    // A target named by its index in decimal text or by its name.
    Target& FindTarget(const std::string& indexOrName);
    // The volume whose path holds `path` (the volume path itself or below it).
    const Volume& FindVolumeHolding(const std::string& path) const;

    // --- Derived values ---

    bool HasLunNamed(const std::string& name) const;
    bool HasTargetNamed(const std::string& name) const;
    bool PoolHoldsLuns(const std::string& poolID) const;
    // Indexes of the LUNs mapped to the target, in LUN order.
    std::vector<int32_t> MappedLuns(int32_t targetIndex) const;
    // The target's IQN on the controller `controller` (0 or 1); empty when
    // the NAS has no such controller.
    std::string TargetIqn(const Target& target, size_t controller) const;
    // 0 for the pool's owner SCA (or a one-controller NAS), 1 for SCB.
    int32_t OwnerNumber(const std::string& poolOwner) const;
};

}  // namespace zarn::simulator
