// ZarnStorage: a CMPI instance, method and association provider that serves
// the block storage of every NAS of the inventory as the SMI-S Array profile
// with Block Services, on vendor subclasses of the DMTF CIM classes:
//
//   root/interop  ZARN_RegisteredProfile (Array, Block Services),
//                 ZARN_ReferencedProfile, ZARN_ElementConformsToProfile
//   root/zarn     ZARN_StorageSystem (one per NAS), ZARN_StoragePool,
//                 ZARN_StorageVolume (the NAS's iSCSI LUNs),
//                 ZARN_StorageConfigurationService and its
//                 ZARN_StorageConfigurationCapabilities, and the associations
//                 ZARN_HostedStoragePool, ZARN_AllocatedFromStoragePool,
//                 ZARN_SystemDevice, ZARN_HostedService, ZARN_ElementCapabilities,
//                 ZARN_ElementConformsToProfile
//
// What every provider needs (the exception barrier, the NAS locks, the
// checks of keys and arguments, release at unload) is in provider_support.h;
// this file is the model. Each class has one row in a table (kClasses, and
// kAssociations for the associations) that says how its elements are listed
// and found; the CMPI entry points only look the class up there, so adding a
// class is adding a row.
//
// Reads a copier may wonder about: an enumeration of pools reads the NAS's
// enclosure (GetEnclosure, one call); of volumes, its LUN list (GetLunList,
// one call), whatever the number of LUNs; a volume's pool needs both. A
// system, a service or a profile needs no call at all, but a system's
// OperationalStatus says whether its client could log in.

#include <CmpiArgs.h>
#include <CmpiAssociationMI.h>
#include <CmpiBroker.h>
#include <CmpiContext.h>
#include <CmpiData.h>
#include <CmpiInstance.h>
#include <CmpiInstanceMI.h>
#include <CmpiMethodMI.h>
#include <CmpiObjectPath.h>
#include <CmpiResult.h>
#include <CmpiStatus.h>
#include <CmpiString.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <glog/logging.h>

#include <dorvi/dorvi.h>
#include <norvo/norvo.h>

#include "provider_support.h"

namespace {

namespace norvo = zarn::norvo;
namespace util = zarn::dorvi::util;
using provider::Instance;
using provider::Properties;
using provider::Refuse;
using provider::SameName;
using zarn::dorvi::Nas;

// The namespaces of our registration. A path made for the other end of an
// association that crosses them (a profile and its systems) names its own.
// Object managers name their interop namespace differently (sfcb:
// root/interop, OpenPegasus: root/PG_InterOp); ZARN_INTEROP_NAMESPACE in the
// object manager's environment names another.
constexpr char kStorageNamespace[] = "root/zarn";

const char* InteropNamespace() {
    static const std::string name = [] {
        const char* configured = std::getenv("ZARN_INTEROP_NAMESPACE");
        return std::string(configured != nullptr && *configured != '\0' ? configured
                                                                        : "root/interop");
    }();
    return name.c_str();
}

constexpr char kSystemClass[] = "ZARN_StorageSystem";
constexpr char kPoolClass[] = "ZARN_StoragePool";
constexpr char kVolumeClass[] = "ZARN_StorageVolume";
constexpr char kServiceClass[] = "ZARN_StorageConfigurationService";
constexpr char kCapabilitiesClass[] = "ZARN_StorageConfigurationCapabilities";
constexpr char kProfileClass[] = "ZARN_RegisteredProfile";
constexpr char kServiceName[] = "StorageConfigurationService";

// The NAS makes LUNs of whole GiB, with the sector size every initiator reads.
constexpr uint64_t kGiB = uint64_t(1) << 30;
constexpr uint32_t kSectorSize = 512;

// Return values of the DMTF methods of CIM_StorageConfigurationService.
constexpr uint32_t kCompleted = 0;
constexpr uint32_t kNotSupported = 1;
constexpr uint32_t kInvalidParameter = 5;
constexpr uint32_t kSizeNotSupported = 4097;

// --- Classes and their ancestors ---

// Our classes and the DMTF classes they are (as the schema 2.49 derives
// them), to answer a client that filters by a CIM_ name.
struct Lineage {
    const char* name;
    std::vector<const char*> ancestors;
};

const std::vector<Lineage> kLineages = {
    {kSystemClass,
     {"CIM_ComputerSystem", "CIM_System", "CIM_AllocatedLogicalElement",
      "CIM_EnabledLogicalElement", "CIM_LogicalElement", "CIM_ManagedSystemElement",
      "CIM_ManagedElement"}},
    {kPoolClass,
     {"CIM_StoragePool", "CIM_ResourcePool", "CIM_LogicalElement", "CIM_ManagedSystemElement",
      "CIM_ManagedElement"}},
    {kVolumeClass,
     {"CIM_StorageVolume", "CIM_StorageExtent", "CIM_LogicalDevice", "CIM_AllocatedLogicalElement",
      "CIM_EnabledLogicalElement", "CIM_LogicalElement", "CIM_ManagedSystemElement",
      "CIM_ManagedElement"}},
    {kServiceClass,
     {"CIM_StorageConfigurationService", "CIM_Service", "CIM_EnabledLogicalElement",
      "CIM_LogicalElement", "CIM_ManagedSystemElement", "CIM_ManagedElement"}},
    {kCapabilitiesClass,
     {"CIM_StorageConfigurationCapabilities", "CIM_Capabilities", "CIM_ManagedElement"}},
    {kProfileClass, {"CIM_RegisteredProfile", "CIM_RegisteredSpecification", "CIM_ManagedElement"}},
    {"ZARN_HostedStoragePool",
     {"CIM_HostedStoragePool", "CIM_HostedResourcePool", "CIM_SystemComponent", "CIM_Component"}},
    {"ZARN_AllocatedFromStoragePool",
     {"CIM_AllocatedFromStoragePool", "CIM_ElementAllocatedFromPool",
      "CIM_AbstractElementAllocatedFromPool", "CIM_Dependency"}},
    {"ZARN_SystemDevice", {"CIM_SystemDevice", "CIM_SystemComponent", "CIM_Component"}},
    {"ZARN_HostedService", {"CIM_HostedService", "CIM_HostedDependency", "CIM_Dependency"}},
    {"ZARN_ElementCapabilities", {"CIM_ElementCapabilities"}},
    {"ZARN_ElementConformsToProfile", {"CIM_ElementConformsToProfile"}},
    {"ZARN_ReferencedProfile",
     {"CIM_ReferencedProfile", "CIM_ReferencedSpecification", "CIM_Dependency"}},
};

// Whether our class `name` is `filter` or one of its subclasses; a null or
// empty filter takes every class.
bool IsA(const std::string& name, const char* filter) {
    if (filter == nullptr || *filter == '\0' || SameName(name, filter)) {
        return true;
    }
    for (const Lineage& lineage : kLineages) {
        if (SameName(lineage.name, name)) {
            return std::any_of(lineage.ancestors.begin(), lineage.ancestors.end(),
                               [&](const char* ancestor) { return SameName(ancestor, filter); });
        }
    }
    return false;
}

// --- Elements: what one path names, and how its instance is made ---

struct Element {
    std::string className;
    CmpiObjectPath path;
    std::function<void(Instance&)> fill;  // sets the properties beyond the keys

    CmpiInstance Make(const Properties& wanted) const {
        Instance instance(path, wanted);
        fill(instance);
        return instance.Get();
    }
};
using Emit = std::function<void(const Element&)>;

CmpiObjectPath Path(const char* nameSpace, const char* className) {
    return CmpiObjectPath(nameSpace, className);
}

// --- Systems: one per NAS of the inventory ---

CmpiObjectPath SystemPath(const std::string& systemName) {
    CmpiObjectPath path = Path(kStorageNamespace, kSystemClass);
    path.setKey("CreationClassName", provider::Text(kSystemClass));
    path.setKey("Name", provider::Text(systemName));
    return path;
}

Element SystemElement(const Nas& nas, const std::string& systemName) {
    return {kSystemClass, SystemPath(systemName), [&nas, systemName](Instance& instance) {
                instance
                    .Set("ElementName",
                         [&] { return provider::Text(nas.ModelName + " " + nas.SerialNumber); })
                    .Set("NameFormat", [] { return provider::Text("Other"); })
                    .Set("Dedicated", [] { return provider::U16Array({3}); })  // Storage
                    .Set("OperationalStatus", [&] {
                        // The client is made (registered and logged in) once;
                        // afterwards this costs nothing.
                        try {
                            provider::NasCall call(nas);
                            return provider::U16Array({2});  // OK
                        } catch (const std::exception& error) {
                            LOG(WARNING) << systemName << ": " << error.what();
                            return provider::U16Array({13});  // Lost Communication
                        }
                    });
            }};
}

// --- Pools ---

std::string PoolInstanceID(const std::string& systemName, const std::string& poolID) {
    return systemName + ":" + poolID;
}

CmpiObjectPath PoolPath(const std::string& systemName, const std::string& poolID) {
    CmpiObjectPath path = Path(kStorageNamespace, kPoolClass);
    path.setKey("InstanceID", provider::Text(PoolInstanceID(systemName, poolID)));
    return path;
}

Element PoolElement(const std::string& systemName, const norvo::PoolInfo& pool) {
    return {kPoolClass, PoolPath(systemName, pool.poolID), [&pool](Instance& instance) {
                instance.Set("PoolID", [&] { return provider::Text(pool.poolID); })
                    .Set("ElementName", [&] { return provider::Text(pool.poolName); })
                    .Set("TotalManagedSpace", [&] { return provider::U64(pool.poolCapacity); })
                    .Set("RemainingManagedSpace", [&] { return provider::U64(pool.poolFreesize); })
                    .Set("Primordial", [] { return provider::Bool(false); })
                    .Set("OperationalStatus", [&] {
                        return provider::U16Array(
                            {static_cast<uint16_t>(util::GetOperationalStatus(pool))});
                    });
            }};
}

std::vector<norvo::PoolInfo> ReadPools(const Nas& nas) {
    provider::NasCall call(nas);
    return call->GetEnclosure().poolList;
}

// --- Volumes: the NAS's LUNs, DeviceID its index in canonical decimal ---

CmpiObjectPath VolumePath(const std::string& systemName, uint32_t lunIndex) {
    CmpiObjectPath path = Path(kStorageNamespace, kVolumeClass);
    path.setKey("SystemCreationClassName", provider::Text(kSystemClass));
    path.setKey("SystemName", provider::Text(systemName));
    path.setKey("CreationClassName", provider::Text(kVolumeClass));
    path.setKey("DeviceID", provider::Text(std::to_string(lunIndex)));
    return path;
}

uint64_t BlockSizeOf(const norvo::LunInfo& lun) {
    return lun.blockSize == 0 ? kSectorSize : lun.blockSize;
}

Element VolumeElement(const std::string& systemName, const norvo::LunInfo& lun) {
    return {kVolumeClass, VolumePath(systemName, lun.lunIndex), [&lun](Instance& instance) {
                const uint64_t blocks = lun.lunCapacity / BlockSizeOf(lun);
                instance.Set("ElementName", [&] { return provider::Text(lun.lunName); })
                    .Set("Name", [&] { return provider::Text(lun.lunNaa); })
                    .Set("NameFormat", [] { return provider::U16(9); })  // NAA
                    .Set("BlockSize", [&] { return provider::U64(BlockSizeOf(lun)); })
                    .Set("NumberOfBlocks", [&] { return provider::U64(blocks); })
                    .Set("ConsumableBlocks", [&] { return provider::U64(blocks); })
                    .Set("ThinlyProvisioned", [&] { return provider::Bool(lun.isThinProvision); })
                    // The class's default is true; a LUN is one extent.
                    .Set("IsComposite", [] { return provider::Bool(false); })
                    .Set("OperationalStatus", [&] {
                        return provider::U16Array(
                            {static_cast<uint16_t>(util::GetOperationalStatus(lun))});
                    });
            }};
}

std::vector<norvo::LunInfo> ReadLuns(const Nas& nas) {
    provider::NasCall call(nas);
    return call->GetLunList();
}

// --- The configuration service: one per system ---

CmpiObjectPath ServicePath(const std::string& systemName) {
    CmpiObjectPath path = Path(kStorageNamespace, kServiceClass);
    path.setKey("SystemCreationClassName", provider::Text(kSystemClass));
    path.setKey("SystemName", provider::Text(systemName));
    path.setKey("CreationClassName", provider::Text(kServiceClass));
    path.setKey("Name", provider::Text(kServiceName));
    return path;
}

Element ServiceElement(const std::string& systemName) {
    return {kServiceClass, ServicePath(systemName), [](Instance& instance) {
                instance
                    .Set("ElementName",
                         [] { return provider::Text("Block storage configuration"); })
                    .Set("OperationalStatus", [] { return provider::U16Array({2}); });
            }};
}

// --- The service's capabilities: what a client may ask of it ---

constexpr char kCapabilitiesID[] = "StorageConfigurationCapabilities";

CmpiObjectPath CapabilitiesPath(const std::string& systemName) {
    CmpiObjectPath path = Path(kStorageNamespace, kCapabilitiesClass);
    path.setKey("InstanceID", provider::Text(systemName + ":" + kCapabilitiesID));
    return path;
}

Element CapabilitiesElement(const std::string& systemName) {
    return {kCapabilitiesClass, CapabilitiesPath(systemName), [](Instance& instance) {
                instance
                    .Set("ElementName",
                         [] { return provider::Text("Block storage configuration capabilities"); })
                    // Storage Element Creation and Return, both answered at
                    // once: there are no jobs.
                    .Set("SupportedSynchronousActions",
                         [] {
                             return provider::U16Array({5, 6});
                         })
                    .Set("SupportedAsynchronousActions", [] { return provider::U16Array({}); })
                    .Set("SupportedStorageElementTypes",
                         [] { return provider::U16Array({2}); })  // StorageVolume
                    // StorageVolume Creation, Single InPool.
                    .Set("SupportedStorageElementFeatures", [] {
                        return provider::U16Array({3, 6});
                    });
            }};
}

// --- Profiles ---

// SNIA's profiles as registered (RegisteredOrganization 11). The version is
// that of SMI-S whose Array and Block Services profiles this model follows:
// synchronous creation and return of volumes, no jobs.
struct Profile {
    const char* instanceID;
    const char* name;
};
const Profile kArray = {"ZARN:Array", "Array"};
const Profile kBlockServices = {"ZARN:BlockServices", "Block Services"};
constexpr char kSmisVersion[] = "1.6.1";

CmpiObjectPath ProfilePath(const Profile& profile) {
    CmpiObjectPath path = Path(InteropNamespace(), kProfileClass);
    path.setKey("InstanceID", provider::Text(profile.instanceID));
    return path;
}

Element ProfileElement(const Profile& profile) {
    return {kProfileClass, ProfilePath(profile), [&profile](Instance& instance) {
                instance
                    .Set("RegisteredOrganization", [] { return provider::U16(11); })  // SNIA
                    .Set("RegisteredName", [&] { return provider::Text(profile.name); })
                    .Set("RegisteredVersion", [] { return provider::Text(kSmisVersion); })
                    .Set("AdvertiseTypes",
                         [] { return provider::U16Array({2}); })  // Not Advertised
                    .Set("ElementName",
                         [&] { return provider::Text(std::string("SNIA ") + profile.name); });
            }};
}

// --- Paths a client sends ---

// What a path names, its keys checked: the class, the NAS, and the pool,
// volume or profile. An unknown NAS, a malformed key or a key of another
// class is CIM_ERR_NOT_FOUND; an extra or missing key is
// CIM_ERR_INVALID_PARAMETER (provider::Keys).
struct Target {
    std::string className;
    const Nas* nas = nullptr;
    std::string systemName;
    std::string poolID;
    uint32_t lunIndex = 0;
    const Profile* profile = nullptr;
};

[[noreturn]] void NotFound(const CmpiObjectPath& path, const std::string& why) {
    Refuse(CMPI_RC_ERR_NOT_FOUND, std::string(path.getClassName().charPtr()) + ": " + why);
}

const Nas& NasOf(const CmpiObjectPath& path, const std::string& systemName) {
    const Nas* nas = provider::FindNas(systemName);
    if (nas == nullptr) {
        NotFound(path, "no NAS of the inventory has the system name '" + systemName + "'");
    }
    return *nas;
}

void CheckClassKey(const CmpiObjectPath& path, const std::string& value, const char* expected) {
    if (!SameName(value, expected)) {
        NotFound(path, "no element of class '" + value + "' is served here");
    }
}

// The canonical decimal form only: "00" and "+0" name nothing, so that no
// two paths name one volume.
std::optional<uint32_t> LunIndexOf(const std::string& deviceID) {
    if (deviceID.empty() || deviceID.size() > 10 || (deviceID.size() > 1 && deviceID[0] == '0') ||
        !std::all_of(deviceID.begin(), deviceID.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const uint64_t value = std::stoull(deviceID);
    if (value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

Target Resolve(const CmpiObjectPath& path) {
    Target target;
    target.className = path.getClassName().charPtr();
    if (SameName(target.className, kSystemClass)) {
        const provider::Keys keys(path, {"CreationClassName", "Name"});
        CheckClassKey(path, keys["CreationClassName"], kSystemClass);
        target.systemName = keys["Name"];
    } else if (SameName(target.className, kPoolClass) ||
               SameName(target.className, kCapabilitiesClass)) {
        // InstanceID: the system name, ':', and the pool's ID or the
        // capabilities' fixed name.
        const provider::Keys keys(path, {"InstanceID"});
        const std::string& id = keys["InstanceID"];
        for (const Nas& nas : zarn::dorvi::GetNasList()) {
            const std::string prefix = util::GetSystemName(nas) + ":";
            if (id.size() > prefix.size() && id.compare(0, prefix.size(), prefix) == 0) {
                target.systemName = prefix.substr(0, prefix.size() - 1);
                target.poolID = id.substr(prefix.size());
            }
        }
        if (target.systemName.empty() ||
            (SameName(target.className, kCapabilitiesClass) && target.poolID != kCapabilitiesID)) {
            NotFound(path, "nothing here has the InstanceID '" + id + "'");
        }
    } else if (SameName(target.className, kVolumeClass) ||
               SameName(target.className, kServiceClass)) {
        const bool volume = SameName(target.className, kVolumeClass);
        const provider::Keys keys(path, {"SystemCreationClassName", "SystemName",
                                         "CreationClassName", volume ? "DeviceID" : "Name"});
        CheckClassKey(path, keys["SystemCreationClassName"], kSystemClass);
        CheckClassKey(path, keys["CreationClassName"], volume ? kVolumeClass : kServiceClass);
        target.systemName = keys["SystemName"];
        if (volume) {
            const std::optional<uint32_t> index = LunIndexOf(keys["DeviceID"]);
            if (!index) {
                NotFound(path, "no volume has the DeviceID '" + keys["DeviceID"] + "'");
            }
            target.lunIndex = *index;
        } else if (keys["Name"] != kServiceName) {
            NotFound(path, "no service has the Name '" + keys["Name"] + "'");
        }
    } else if (SameName(target.className, kProfileClass)) {
        const provider::Keys keys(path, {"InstanceID"});
        for (const Profile* profile : {&kArray, &kBlockServices}) {
            if (keys["InstanceID"] == profile->instanceID) {
                target.profile = profile;
            }
        }
        if (target.profile == nullptr) {
            NotFound(path, "no profile has the InstanceID '" + keys["InstanceID"] + "'");
        }
        return target;
    } else {
        NotFound(path, "the class is not served by this provider");
    }
    target.nas = &NasOf(path, target.systemName);
    return target;
}

const norvo::PoolInfo& FindPool(const CmpiObjectPath& path,
                                const std::vector<norvo::PoolInfo>& pools,
                                const std::string& poolID) {
    const auto found = std::find_if(pools.begin(), pools.end(), [&](const norvo::PoolInfo& pool) {
        return pool.poolID == poolID;
    });
    if (found == pools.end()) {
        NotFound(path, "the NAS has no pool '" + poolID + "'");
    }
    return *found;
}

const norvo::LunInfo& FindLun(const CmpiObjectPath& path, const std::vector<norvo::LunInfo>& luns,
                              uint32_t lunIndex) {
    const auto found = std::find_if(luns.begin(), luns.end(), [&](const norvo::LunInfo& lun) {
        return lun.lunIndex == lunIndex;
    });
    if (found == luns.end()) {
        NotFound(path, "the NAS has no volume " + std::to_string(lunIndex));
    }
    return *found;
}

// --- The classes of instances ---

struct InstanceClass {
    const char* name;
    // Every element of the class.
    std::function<void(const Emit&)> enumerate;
    // The element the (resolved) path names, or CIM_ERR_NOT_FOUND.
    std::function<void(const CmpiObjectPath&, const Target&, const Emit&)> get;
};

const std::vector<InstanceClass> kClasses = {
    {kSystemClass,
     [](const Emit& emit) {
         for (const Nas& nas : zarn::dorvi::GetNasList()) {
             emit(SystemElement(nas, util::GetSystemName(nas)));
         }
     },
     [](const CmpiObjectPath&, const Target& target, const Emit& emit) {
         emit(SystemElement(*target.nas, target.systemName));
     }},
    {kPoolClass,
     [](const Emit& emit) {
         provider::EachNas([&](const Nas& nas, const std::string& systemName) {
             for (const norvo::PoolInfo& pool : ReadPools(nas)) {
                 emit(PoolElement(systemName, pool));
             }
         });
     },
     [](const CmpiObjectPath& path, const Target& target, const Emit& emit) {
         const std::vector<norvo::PoolInfo> pools = ReadPools(*target.nas);
         emit(PoolElement(target.systemName, FindPool(path, pools, target.poolID)));
     }},
    {kVolumeClass,
     [](const Emit& emit) {
         provider::EachNas([&](const Nas& nas, const std::string& systemName) {
             for (const norvo::LunInfo& lun : ReadLuns(nas)) {
                 emit(VolumeElement(systemName, lun));
             }
         });
     },
     [](const CmpiObjectPath& path, const Target& target, const Emit& emit) {
         const std::vector<norvo::LunInfo> luns = ReadLuns(*target.nas);
         emit(VolumeElement(target.systemName, FindLun(path, luns, target.lunIndex)));
     }},
    {kServiceClass,
     [](const Emit& emit) {
         for (const Nas& nas : zarn::dorvi::GetNasList()) {
             emit(ServiceElement(util::GetSystemName(nas)));
         }
     },
     [](const CmpiObjectPath&, const Target& target, const Emit& emit) {
         emit(ServiceElement(target.systemName));
     }},
    {kCapabilitiesClass,
     [](const Emit& emit) {
         for (const Nas& nas : zarn::dorvi::GetNasList()) {
             emit(CapabilitiesElement(util::GetSystemName(nas)));
         }
     },
     [](const CmpiObjectPath&, const Target& target, const Emit& emit) {
         emit(CapabilitiesElement(target.systemName));
     }},
    {kProfileClass,
     [](const Emit& emit) {
         emit(ProfileElement(kArray));
         emit(ProfileElement(kBlockServices));
     },
     [](const CmpiObjectPath&, const Target& target, const Emit& emit) {
         emit(ProfileElement(*target.profile));
     }},
};

// --- The associations ---

// One link of an association: its two ends in the order of `roles`, and the
// properties of the link itself beyond its references.
struct Link {
    const Element& first;
    const Element& second;
    std::function<void(Instance&)> fill;
};
using EmitLink = std::function<void(const Link&)>;

struct Association {
    const char* name;
    const char* roles[2];
    const char* classes[2];  // our class at each end
    // The links that have `source` at one end; every link for a null one.
    std::function<void(const Target* source, const EmitLink&)> links;
};

void NoFill(Instance&) {}

// The links of the system `source` names (every system for a null one) to
// what `each(nas, systemName, system)` emits.
void FromSystems(const Target* source,
                 const std::function<void(const Nas&, const std::string&, const Element&)>& each) {
    if (source != nullptr) {
        each(*source->nas, source->systemName, SystemElement(*source->nas, source->systemName));
        return;
    }
    provider::EachNas([&](const Nas& nas, const std::string& systemName) {
        each(nas, systemName, SystemElement(nas, systemName));
    });
}

// The links of a system to each of its records (`read`), or, seen from a
// record's side, to the one record the source names (`named`): that one
// missing is CIM_ERR_NOT_FOUND.
template <class Record>
void SystemLinks(const Target* source, const char* recordClass,
                 std::vector<Record> (*read)(const Nas&),
                 bool (*named)(const Target&, const Record&),
                 Element (*make)(const std::string&, const Record&), const EmitLink& emit) {
    const bool fromRecord = source != nullptr && SameName(source->className, recordClass);
    FromSystems(source, [&](const Nas& nas, const std::string& systemName, const Element& system) {
        bool found = false;
        for (const Record& record : read(nas)) {
            if (!fromRecord || named(*source, record)) {
                found = true;
                emit({system, make(systemName, record), NoFill});
            }
        }
        if (fromRecord && !found) {
            Refuse(CMPI_RC_ERR_NOT_FOUND,
                   std::string(recordClass) + ": the NAS " + systemName + " has no such element");
        }
    });
}

const std::vector<Association> kAssociations = {
    {"ZARN_HostedStoragePool",
     {"GroupComponent", "PartComponent"},
     {kSystemClass, kPoolClass},
     [](const Target* source, const EmitLink& emit) {
         SystemLinks<norvo::PoolInfo>(
             source, kPoolClass, ReadPools,
             [](const Target& pool, const norvo::PoolInfo& record) {
                 return record.poolID == pool.poolID;
             },
             PoolElement, emit);
     }},
    {"ZARN_AllocatedFromStoragePool",
     {"Antecedent", "Dependent"},
     {kPoolClass, kVolumeClass},
     [](const Target* source, const EmitLink& emit) {
         FromSystems(source, [&](const Nas& nas, const std::string& systemName, const Element&) {
             const std::vector<norvo::PoolInfo> pools = ReadPools(nas);
             const std::vector<norvo::LunInfo> luns = ReadLuns(nas);
             std::optional<std::string> onlyPool;
             std::optional<uint32_t> onlyLun;
             if (source != nullptr && SameName(source->className, kPoolClass)) {
                 onlyPool =
                     FindPool(PoolPath(systemName, source->poolID), pools, source->poolID).poolID;
             } else if (source != nullptr) {
                 onlyLun = FindLun(VolumePath(systemName, source->lunIndex), luns, source->lunIndex)
                               .lunIndex;
             }
             // Each pool's element made once, each volume visited once.
             std::map<std::string, Element> poolElements;
             for (const norvo::PoolInfo& pool : pools) {
                 if (!onlyPool || pool.poolID == *onlyPool) {
                     poolElements.emplace(pool.poolID, PoolElement(systemName, pool));
                 }
             }
             for (const norvo::LunInfo& lun : luns) {
                 const auto pool = poolElements.find(lun.poolID);
                 if (pool == poolElements.end() || (onlyLun && lun.lunIndex != *onlyLun)) {
                     continue;
                 }
                 emit({pool->second, VolumeElement(systemName, lun), [&lun](Instance& instance) {
                           instance.Set("SpaceConsumed",
                                        [&] { return provider::U64(lun.lunCapacity); });
                       }});
             }
         });
     }},
    {"ZARN_SystemDevice",
     {"GroupComponent", "PartComponent"},
     {kSystemClass, kVolumeClass},
     [](const Target* source, const EmitLink& emit) {
         SystemLinks<norvo::LunInfo>(
             source, kVolumeClass, ReadLuns,
             [](const Target& volume, const norvo::LunInfo& record) {
                 return record.lunIndex == volume.lunIndex;
             },
             VolumeElement, emit);
     }},
    {"ZARN_HostedService",
     {"Antecedent", "Dependent"},
     {kSystemClass, kServiceClass},
     [](const Target* source, const EmitLink& emit) {
         FromSystems(source, [&](const Nas&, const std::string& systemName, const Element& system) {
             emit({system, ServiceElement(systemName), NoFill});
         });
     }},
    {"ZARN_ElementCapabilities",
     {"ManagedElement", "Capabilities"},
     {kServiceClass, kCapabilitiesClass},
     [](const Target* source, const EmitLink& emit) {
         FromSystems(source, [&](const Nas&, const std::string& systemName, const Element&) {
             emit({ServiceElement(systemName), CapabilitiesElement(systemName), NoFill});
         });
     }},
    {"ZARN_ElementConformsToProfile",
     {"ConformantStandard", "ManagedElement"},
     {kProfileClass, kSystemClass},
     [](const Target* source, const EmitLink& emit) {
         // Every system conforms to the Array profile; Block Services is
         // reached from Array (ZARN_ReferencedProfile).
         if (source != nullptr && source->profile != nullptr && source->profile != &kArray) {
             return;
         }
         const Element array = ProfileElement(kArray);
         const Target* system = source != nullptr && source->profile == nullptr ? source : nullptr;
         FromSystems(system, [&](const Nas&, const std::string&, const Element& element) {
             emit({array, element, NoFill});
         });
     }},
    {"ZARN_ReferencedProfile",
     {"Antecedent", "Dependent"},
     {kProfileClass, kProfileClass},
     [](const Target*, const EmitLink& emit) {
         emit({ProfileElement(kBlockServices), ProfileElement(kArray), NoFill});
     }},
};

CmpiObjectPath LinkPath(const char* nameSpace, const Association& association, const Link& link) {
    CmpiObjectPath path(nameSpace, association.name);
    path.setKey(association.roles[0], CmpiData(link.first.path));
    path.setKey(association.roles[1], CmpiData(link.second.path));
    return path;
}

CmpiInstance LinkInstance(const char* nameSpace, const Association& association, const Link& link,
                          const Properties& wanted) {
    Instance instance(LinkPath(nameSpace, association, link), wanted);
    link.fill(instance);
    return instance.Get();
}

const InstanceClass* FindClass(const std::string& name) {
    for (const InstanceClass& row : kClasses) {
        if (SameName(row.name, name)) {
            return &row;
        }
    }
    return nullptr;
}

const Association* FindAssociation(const std::string& name) {
    for (const Association& row : kAssociations) {
        if (SameName(row.name, name)) {
            return &row;
        }
    }
    return nullptr;
}

// The links of the associations a request takes, seen from `source`: for
// each, the side `source` is on (0 or 1) and the link. `assocClass` and
// `role` filter the association and the source's role; `resultRole` and
// `resultClass` the other end.
void LinksFrom(const CmpiObjectPath& source, const char* assocClass, const char* role,
               const char* resultRole, const char* resultClass,
               const std::function<void(const Association&, int, const Link&)>& each) {
    // The object manager asks every provider of an association class,
    // whatever the source: an element of another provider's class (the
    // object manager's own profile) has no links here, and that is no error.
    if (FindClass(source.getClassName().charPtr()) == nullptr) {
        return;
    }
    const Target target = Resolve(source);
    for (const Association& association : kAssociations) {
        if (!IsA(association.name, assocClass)) {
            continue;
        }
        for (int side = 0; side < 2; ++side) {
            const int other = 1 - side;
            if (!SameName(association.classes[side], target.className) ||
                (role != nullptr && *role != '\0' && !SameName(role, association.roles[side])) ||
                (resultRole != nullptr && *resultRole != '\0' &&
                 !SameName(resultRole, association.roles[other])) ||
                !IsA(association.classes[other], resultClass)) {
                continue;
            }
            // Both ends of one class (profiles referencing profiles): only
            // the links that have the source on this side.
            association.links(&target, [&](const Link& link) {
                const Element& mine = side == 0 ? link.first : link.second;
                if (SameName(association.classes[0], association.classes[1]) &&
                    !(target.profile != nullptr && Resolve(mine.path).profile == target.profile)) {
                    return;
                }
                each(association, side, link);
            });
        }
    }
}

// --- The provider ---

class StorageProvider : public CmpiInstanceMI, public CmpiMethodMI, public CmpiAssociationMI {
  public:
    StorageProvider(const CmpiBroker& objectManager, const CmpiContext& context)
        : CmpiBaseMI(objectManager, context),
          CmpiInstanceMI(objectManager, context),
          CmpiMethodMI(objectManager, context),
          CmpiAssociationMI(objectManager, context) {
        provider::StartLogging("zarn-storage-provider");
    }

    CmpiStatus cleanup(CmpiContext&) override {
        zarn::dorvi::ReleaseNorvoClients();
        return CmpiStatus(CMPI_RC_OK);
    }

    // --- Instances ---

    CmpiStatus enumInstanceNames(const CmpiContext&, CmpiResult& result,
                                 const CmpiObjectPath& request) override {
        return Serve("EnumerateInstanceNames", request, [&] {
            EachElement(
                request, [&](const CmpiObjectPath& path) { result.returnData(path); }, nullptr,
                nullptr);
            result.returnDone();
        });
    }

    CmpiStatus enumInstances(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& request,
                             const char** properties) override {
        return Serve("EnumerateInstances", request, [&] {
            const Properties wanted(properties);
            EachElement(
                request, nullptr,
                [&](const CmpiInstance& instance) { result.returnData(instance); }, &wanted);
            result.returnDone();
        });
    }

    CmpiStatus getInstance(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& path,
                           const char** properties) override {
        return Serve("GetInstance", path, [&] {
            const Properties wanted(properties);
            const std::string className = path.getClassName().charPtr();
            if (const Association* association = FindAssociation(className)) {
                result.returnData(GetLink(path, *association, wanted));
            } else {
                const InstanceClass* row = FindClass(className);
                if (row == nullptr) {
                    NotFound(path, "the class is not served by this provider");
                }
                const Target target = Resolve(path);
                row->get(path, target,
                         [&](const Element& element) { result.returnData(element.Make(wanted)); });
            }
            result.returnDone();
        });
    }

    CmpiStatus createInstance(const CmpiContext&, CmpiResult&, const CmpiObjectPath& path,
                              const CmpiInstance&) override {
        return Serve("CreateInstance", path, [] {
            Refuse(CMPI_RC_ERR_NOT_SUPPORTED,
                   "volumes are made by CreateOrModifyElementFromStoragePool");
        });
    }

    CmpiStatus setInstance(const CmpiContext&, CmpiResult&, const CmpiObjectPath& path,
                           const CmpiInstance&, const char**) override {
        return Serve("ModifyInstance", path,
                     [] { Refuse(CMPI_RC_ERR_NOT_SUPPORTED, "instances are read-only"); });
    }

    CmpiStatus deleteInstance(const CmpiContext&, CmpiResult&,
                              const CmpiObjectPath& path) override {
        return Serve("DeleteInstance", path, [] {
            Refuse(CMPI_RC_ERR_NOT_SUPPORTED, "volumes are returned by ReturnToStoragePool");
        });
    }

    // --- Associations ---

    CmpiStatus associators(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& source,
                           const char* assocClass, const char* resultClass, const char* role,
                           const char* resultRole, const char** properties) override {
        return Serve("Associators", source, [&] {
            const Properties wanted(properties);
            LinksFrom(source, assocClass, role, resultRole, resultClass,
                      [&](const Association&, int side, const Link& link) {
                          result.returnData((side == 0 ? link.second : link.first).Make(wanted));
                      });
            result.returnDone();
        });
    }

    CmpiStatus associatorNames(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& source,
                               const char* assocClass, const char* resultClass, const char* role,
                               const char* resultRole) override {
        return Serve("AssociatorNames", source, [&] {
            LinksFrom(source, assocClass, role, resultRole, resultClass,
                      [&](const Association&, int side, const Link& link) {
                          result.returnData((side == 0 ? link.second : link.first).path);
                      });
            result.returnDone();
        });
    }

    CmpiStatus references(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& source,
                          const char* resultClass, const char* role,
                          const char** properties) override {
        return Serve("References", source, [&] {
            const Properties wanted(properties);
            const CmpiString nameSpace = source.getNameSpace();
            LinksFrom(
                source, resultClass, role, nullptr, nullptr,
                [&](const Association& association, int, const Link& link) {
                    result.returnData(LinkInstance(nameSpace.charPtr(), association, link, wanted));
                });
            result.returnDone();
        });
    }

    CmpiStatus referenceNames(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& source,
                              const char* resultClass, const char* role) override {
        return Serve("ReferenceNames", source, [&] {
            const CmpiString nameSpace = source.getNameSpace();
            LinksFrom(source, resultClass, role, nullptr, nullptr,
                      [&](const Association& association, int, const Link& link) {
                          result.returnData(LinkPath(nameSpace.charPtr(), association, link));
                      });
            result.returnDone();
        });
    }

    // --- Methods ---

    CmpiStatus invokeMethod(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& path,
                            const char* method, const CmpiArgs& in, CmpiArgs& out) override {
        return Serve(method, path, [&] {
            const Target service = Resolve(path);
            if (!SameName(service.className, kServiceClass)) {
                Refuse(CMPI_RC_ERR_METHOD_NOT_FOUND,
                       std::string(path.getClassName().charPtr()) + " has no methods");
            }
            uint32_t code = 0;
            if (SameName(method, "CreateOrModifyElementFromStoragePool")) {
                code = CreateVolume(service, in, out);
            } else if (SameName(method, "ReturnToStoragePool")) {
                code = ReturnVolume(service, in);
            } else {
                Refuse(CMPI_RC_ERR_METHOD_NOT_FOUND,
                       std::string(kServiceClass) + " has no method " + method);
            }
            result.returnData(provider::U32(code));
            result.returnDone();
        });
    }

  private:
    static CmpiStatus Serve(const std::string& request, const CmpiObjectPath& path,
                            const std::function<void()>& work) {
        return provider::Barrier(request + " " + path.getClassName().charPtr(), work);
    }

    // The elements of the request's class (a path or an instance each); for
    // an association, its links.
    static void EachElement(const CmpiObjectPath& request,
                            const std::function<void(const CmpiObjectPath&)>& name,
                            const std::function<void(const CmpiInstance&)>& instance,
                            const Properties* wanted) {
        const std::string className = request.getClassName().charPtr();
        const CmpiString nameSpace = request.getNameSpace();
        if (const Association* association = FindAssociation(className)) {
            association->links(nullptr, [&](const Link& link) {
                if (name) {
                    name(LinkPath(nameSpace.charPtr(), *association, link));
                } else {
                    instance(LinkInstance(nameSpace.charPtr(), *association, link, *wanted));
                }
            });
            return;
        }
        const InstanceClass* row = FindClass(className);
        if (row == nullptr) {
            NotFound(request, "the class is not served by this provider");
        }
        row->enumerate([&](const Element& element) {
            if (name) {
                name(element.path);
            } else {
                instance(element.Make(*wanted));
            }
        });
    }

    // The link a path of an association names: both references must name
    // linked elements.
    static CmpiInstance GetLink(const CmpiObjectPath& path, const Association& association,
                                const Properties& wanted) {
        const provider::Keys checked(path, {association.roles[0], association.roles[1]});
        const CmpiObjectPath first = path.getKey(association.roles[0]);
        const CmpiObjectPath second = path.getKey(association.roles[1]);
        const Target target = Resolve(first);
        const Target other = Resolve(second);
        std::optional<CmpiInstance> found;
        association.links(&target, [&](const Link& link) {
            const Target end = Resolve(link.second.path);
            if (!found && end.systemName == other.systemName && end.poolID == other.poolID &&
                end.lunIndex == other.lunIndex && end.profile == other.profile &&
                SameName(end.className, other.className)) {
                found = LinkInstance(path.getNameSpace().charPtr(), association, link, wanted);
            }
        });
        if (!found) {
            NotFound(path, "the two elements are not linked");
        }
        return *found;
    }

    // CreateOrModifyElementFromStoragePool: a thick volume of Size bytes,
    // rounded up to what the NAS makes (whole GiB), in the pool InPool of
    // this service's system. Synchronous: 0 with TheElement and Size the
    // size made. Every refusal happens before anything is asked of the NAS
    // but reads.
    static uint32_t CreateVolume(const Target& service, const CmpiArgs& in, CmpiArgs& out) {
        const provider::Arguments args(
            in, "CreateOrModifyElementFromStoragePool",
            {"ElementName", "ElementType", "Job", "Goal", "TheElement", "InPool", "Size"});
        args.Require("Size");
        args.Require("InPool");
        const uint64_t size = *args.Unsigned("Size");
        const std::optional<uint64_t> elementType = args.Unsigned("ElementType");
        const std::optional<std::string> name = args.String("ElementName");
        const CmpiObjectPath poolPath = *args.Reference("InPool");
        if (args.Has("TheElement")) {
            LOG(WARNING)
                << "CreateOrModifyElementFromStoragePool: modifying a volume is not supported";
            return kNotSupported;
        }
        // Goal: no setting of ours can be honoured; ElementType 2 is a
        // StorageVolume whose provisioning the implementation chooses.
        if (args.Has("Goal") || (elementType && *elementType != 2) || size == 0) {
            LOG(WARNING) << "CreateOrModifyElementFromStoragePool: a Goal, an ElementType other "
                            "than 2 or Size 0";
            return kInvalidParameter;
        }
        std::optional<Target> pool;
        try {
            pool = Resolve(poolPath);
        } catch (const CmpiStatus&) {
        }
        if (!pool || !SameName(pool->className, kPoolClass) || pool->nas != service.nas) {
            LOG(WARNING)
                << "CreateOrModifyElementFromStoragePool: InPool is no pool of this system";
            return kInvalidParameter;
        }

        provider::NasCall call(*service.nas);
        const std::vector<norvo::PoolInfo> pools = call->GetEnclosure().poolList;
        const auto found = std::find_if(pools.begin(), pools.end(), [&](const norvo::PoolInfo& p) {
            return p.poolID == pool->poolID;
        });
        if (found == pools.end()) {
            LOG(WARNING) << "CreateOrModifyElementFromStoragePool: the NAS has no pool "
                         << pool->poolID;
            return kInvalidParameter;
        }
        // Never smaller than asked (a client that gets 0 relies on the size);
        // a size near 2^64 cannot be rounded up at all.
        const uint64_t made =
            size > UINT64_MAX - kGiB ? UINT64_MAX : (size + kGiB - 1) / kGiB * kGiB;
        if (made > found->poolFreesize) {
            out.setArg("Size", provider::U64(found->poolFreesize / kGiB * kGiB));
            return kSizeNotSupported;
        }
        const std::vector<norvo::LunInfo> luns = call->GetLunList();
        norvo::LunInfo request;
        request.lunName = name && !name->empty() ? *name : FreeName(luns);
        if (std::any_of(luns.begin(), luns.end(), [&](const norvo::LunInfo& lun) {
                return lun.lunName == request.lunName;
            })) {
            LOG(WARNING) << "CreateOrModifyElementFromStoragePool: a volume is named '"
                         << request.lunName << "' already";
            return kInvalidParameter;
        }
        request.lunCapacity = made;
        request.poolID = pool->poolID;
        request.lunType = 0;
        request.isThinProvision = false;
        request.sectorSize = kSectorSize;
        uint32_t lunIndex = 0;
        try {
            lunIndex = call->CreateLun(request);
        } catch (const std::exception& error) {
            // Never retried here: the volume may exist.
            Refuse(CMPI_RC_ERR_FAILED,
                   provider::WriteFailure("Creating the volume '" + request.lunName + "'", error));
        }
        out.setArg("TheElement", CmpiData(VolumePath(service.systemName, lunIndex)));
        out.setArg("Size", provider::U64(made));
        return kCompleted;
    }

    // A name no volume of `luns` has: the provider's default when the client
    // gives none.
    static std::string FreeName(const std::vector<norvo::LunInfo>& luns) {
        std::set<std::string> taken;
        for (const norvo::LunInfo& lun : luns) {
            taken.insert(lun.lunName);
        }
        for (size_t number = 1;; ++number) {
            const std::string name = "volume-" + std::to_string(number);
            if (taken.count(name) == 0) {
                return name;
            }
        }
    }

    // ReturnToStoragePool: deletes the volume TheElement of this service's
    // system; its space goes back to its pool.
    static uint32_t ReturnVolume(const Target& service, const CmpiArgs& in) {
        const provider::Arguments args(in, "ReturnToStoragePool", {"TheElement", "Job"});
        args.Require("TheElement");
        const CmpiObjectPath volumePath = *args.Reference("TheElement");
        std::optional<Target> volume;
        try {
            volume = Resolve(volumePath);
        } catch (const CmpiStatus&) {
        }
        if (!volume || !SameName(volume->className, kVolumeClass) || volume->nas != service.nas) {
            LOG(WARNING) << "ReturnToStoragePool: TheElement is no volume of this system";
            return kInvalidParameter;
        }
        provider::NasCall call(*service.nas);
        const std::vector<norvo::LunInfo> luns = call->GetLunList();
        if (std::none_of(luns.begin(), luns.end(), [&](const norvo::LunInfo& lun) {
                return lun.lunIndex == volume->lunIndex;
            })) {
            LOG(WARNING) << "ReturnToStoragePool: the NAS has no volume " << volume->lunIndex;
            return kInvalidParameter;
        }
        try {
            call->DeleteIscsiLun(static_cast<int32_t>(volume->lunIndex));
        } catch (const std::exception& error) {
            Refuse(CMPI_RC_ERR_FAILED,
                   provider::WriteFailure(
                       "Returning the volume " + std::to_string(volume->lunIndex), error));
        }
        return kCompleted;
    }
};

}  // namespace

// The factory functions the object manager looks up: ZarnStorage_Create_InstanceMI,
// _Create_MethodMI and _Create_AssociationMI, one provider object for all.
CMProviderBase(ZarnStorage) CMInstanceMIFactory(StorageProvider, ZarnStorage)
    CMMethodMIFactory(StorageProvider, ZarnStorage)
        CMAssociationMIFactory(StorageProvider, ZarnStorage)
