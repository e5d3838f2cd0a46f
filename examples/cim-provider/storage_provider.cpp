// ZarnStorage: a CMPI instance and method provider that serves the storage
// pools (ZARN_StoragePool) and LUNs (ZARN_StorageVolume) of every NAS of the
// inventory, creates a LUN in a pool (ZARN_StoragePool.CreateLun) and deletes
// one (ZARN_StorageVolume.DeleteLun). It is the pattern our providers follow:
//
// - The object manager calls a provider on several threads at once, and a
//   client takes no lock of its own: every client call runs under the lock
//   of its NAS.
// - Only CmpiStatus may leave a provider function; anything else ends the
//   provider process and the WBEM client gets no answer. Every entry point
//   runs its work through Answer(), which turns what our libraries throw into
//   a status with the library's text.
// - The object manager ends an idle provider process after calling cleanup():
//   cleanup() releases the registrations of the clients, which would
//   otherwise stay open at the management service. So does the unloading of
//   this module (see ReleaseAtUnload).
// - The broker's newThread and timedCondWait are never called: on Windows
//   their thread-return and timespec types differ between the CMPI headers
//   a provider is built with and those of an object manager built with
//   another compiler. A provider that needs a thread makes a std::thread.

#include <CmpiArgs.h>
#include <CmpiArray.h>
#include <CmpiBooleanData.h>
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

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <glog/logging.h>

#include <dorvi/dorvi.h>
#include <norvo/norvo.h>

namespace {

namespace cmpi = zarn::dorvi::cmpi;
namespace util = zarn::dorvi::util;
namespace norvo = zarn::norvo;

constexpr char kPoolClass[] = "ZARN_StoragePool";
constexpr char kLunClass[] = "ZARN_StorageVolume";
// New LUNs get the sector size every initiator reads.
constexpr uint32_t kSectorSize = 512;

// --- Locks, errors, texts ---

// One lock per NAS, made on first use and kept: the lock of a NAS must
// outlive every call that holds it.
std::mutex& NasLock(const std::string& systemName) {
    static std::mutex locksLock;  // guards `locks`
    static std::map<std::string, std::mutex> locks;
    std::lock_guard<std::mutex> guard(locksLock);
    return locks[systemName];
}

// Runs `work`; what it throws becomes the status returned. A missing element
// comes as a CmpiStatus (NOT_FOUND, see Found); everything our libraries
// throw otherwise is FAILED with their text.
template <class Work>
CmpiStatus Answer(Work work) {
    try {
        work();
        return CmpiStatus(CMPI_RC_OK);
    } catch (const CmpiStatus& status) {
        return status;
    } catch (const std::exception& error) {
        return CmpiStatus(CMPI_RC_ERR_FAILED, error.what());
    } catch (...) {
        return CmpiStatus(CMPI_RC_ERR_FAILED, "unexpected exception");
    }
}

// A record lookup of the support library whose failure means that the
// client asked for an element that does not exist.
template <class Lookup>
decltype(auto) Found(Lookup lookup) {
    try {
        return lookup();
    } catch (const zarn::dorvi::Exception& error) {
        throw CmpiStatus(CMPI_RC_ERR_NOT_FOUND, error.what());
    }
}

// Keys and texts as CMPI strings: the support library reads only those from
// a path, and the object manager hands them over in that type too.
CmpiData Text(const std::string& text) {
    return CmpiData(CmpiString(text.c_str()));
}

// `use(client)` for the NAS named by the path's SystemName, under its lock.
template <class Use>
void WithClient(const CmpiObjectPath& path, Use use) {
    const std::string systemName = util::GetSystemName(util::GetNas(path));
    std::lock_guard<std::mutex> guard(NasLock(systemName));
    use(util::GetNorvo(path));
}

// Runs `use(path, client)` for every NAS of the inventory, with a path of
// class `className` that names it.
template <class Use>
void ForEachNas(const CmpiObjectPath& request, const char* className, Use use) {
    std::vector<std::string> systemNames;
    for (const zarn::dorvi::Nas& nas : zarn::dorvi::GetNasList()) {
        systemNames.push_back(util::GetSystemName(nas));
    }
    for (const std::string& systemName : systemNames) {
        CmpiObjectPath path(request.getNameSpace(), className);
        path.setKey("SystemName", Text(systemName));
        WithClient(path, [&](norvo::Norvo& client) { use(path, client); });
    }
}

// `text` as a whole decimal number; false for anything else.
template <class Number>
bool Decimal(const std::string& text, Number& number) {
    const char* end = text.data() + text.size();
    const std::from_chars_result read = std::from_chars(text.data(), end, number);
    return !text.empty() && read.ec == std::errc() && read.ptr == end;
}

// An instance of `path` that carries the path's keys as properties too: one
// object manager copies them in from the path, another sends only what the
// provider set, and a client must get the same instance from both.
CmpiInstance InstanceWithKeys(const CmpiObjectPath& path, std::initializer_list<const char*> keys) {
    CmpiInstance instance(path);
    for (const char* key : keys) {
        instance.setProperty(key, path.getKey(key));
    }
    return instance;
}

// The [Required] argument `name`, checked here: the object managers leave it
// to the provider and would each report a missing one with a code of their
// own.
void Require(const CmpiArgs& in, const char* name) {
    bool given = false;
    try {
        // An absent argument comes back as not found (sfcb), or as an error
        // that the binding throws (OpenPegasus).
        const CmpiData value = in.getArg(name);
        given = !value.isNullValue() && !value.isNotFound();
    } catch (const CmpiStatus&) {
    }
    if (!given) {
        throw CmpiStatus(CMPI_RC_ERR_INVALID_PARAMETER,
                         (std::string("The argument ") + name + " is required").c_str());
    }
}

CmpiArray OperationalStatus(int32_t value) {
    CmpiArray status(1, CMPI_uint16);
    status[0] = CmpiData(static_cast<CMPIUint16>(value));
    return status;
}

// --- Pools ---

CmpiObjectPath PoolPath(const CmpiObjectPath& nasPath, const norvo::PoolInfo& pool) {
    CmpiObjectPath path(nasPath.getNameSpace(), kPoolClass);
    path.setKey("SystemName", Text(cmpi::GetString(nasPath, "SystemName")));
    path.setKey("PoolID", Text(pool.poolID));
    return path;
}

CmpiInstance PoolInstance(const CmpiObjectPath& nasPath, const norvo::PoolInfo& pool) {
    CmpiInstance instance = InstanceWithKeys(PoolPath(nasPath, pool), {"SystemName", "PoolID"});
    instance.setProperty("ElementName", Text(pool.poolName));
    instance.setProperty("TotalManagedSpace", CmpiData(static_cast<CMPIUint64>(pool.poolCapacity)));
    instance.setProperty("RemainingManagedSpace",
                         CmpiData(static_cast<CMPIUint64>(pool.poolFreesize)));
    instance.setProperty("OperationalStatus",
                         CmpiData(OperationalStatus(util::GetOperationalStatus(pool))));
    return instance;
}

// --- LUNs ---

uint32_t LunIndex(const CmpiObjectPath& path) {
    const std::string text = cmpi::GetString(path, "DeviceID");
    uint32_t index = 0;
    if (!Decimal(text, index)) {
        throw CmpiStatus(CMPI_RC_ERR_NOT_FOUND, ("No LUN has the DeviceID '" + text + "'").c_str());
    }
    return index;
}

CmpiObjectPath LunPath(const CmpiObjectPath& nasPath, uint32_t lunIndex) {
    CmpiObjectPath path(nasPath.getNameSpace(), kLunClass);
    path.setKey("SystemName", Text(cmpi::GetString(nasPath, "SystemName")));
    path.setKey("DeviceID", Text(std::to_string(lunIndex)));
    return path;
}

CmpiInstance LunInstance(const CmpiObjectPath& nasPath, const norvo::LunInfo& lun) {
    CmpiInstance instance =
        InstanceWithKeys(LunPath(nasPath, lun.lunIndex), {"SystemName", "DeviceID"});
    instance.setProperty("ElementName", Text(lun.lunName));
    instance.setProperty("PoolID", Text(lun.poolID));
    instance.setProperty("BlockSize", CmpiData(static_cast<CMPIUint64>(lun.blockSize)));
    instance.setProperty("NumberOfBlocks",
                         CmpiData(static_cast<CMPIUint64>(
                             lun.blockSize == 0 ? 0 : lun.lunCapacity / lun.blockSize)));
    instance.setProperty("Capacity", CmpiData(static_cast<CMPIUint64>(lun.lunCapacity)));
    // CmpiData has no boolean constructor: a CMPIBoolean would go out as
    // uint8, which an object manager that checks types against the class
    // refuses.
    instance.setProperty("ThinlyProvisioned", CmpiBooleanData(lun.isThinProvision));
    instance.setProperty("OperationalStatus",
                         CmpiData(OperationalStatus(util::GetOperationalStatus(lun))));
    return instance;
}

uint64_t ByteCount(const CmpiArgs& in, const char* name) {
    const std::string text = cmpi::GetString(in, name);
    uint64_t bytes = 0;
    if (!Decimal(text, bytes)) {
        throw CmpiStatus(CMPI_RC_ERR_INVALID_PARAMETER,
                         (std::string(name) + " must be a byte count in decimal digits").c_str());
    }
    return bytes;
}

// The C++ binding calls cleanup() only when every MI it handed out has been
// cleaned up, but sfcb asks the factories once per registered class and
// cleans up once per library: with two classes cleanup() never comes, and
// sfcb unloads the module and ends the process all the same. What the module
// holds at its unloading is released then; after a cleanup() nothing is left
// and nothing is sent.
struct ReleaseAtUnload {
    ~ReleaseAtUnload() { zarn::dorvi::ReleaseNorvoClients(); }
} releaseAtUnload;

// --- The provider ---

class StorageProvider : public CmpiInstanceMI, public CmpiMethodMI {
  public:
    StorageProvider(const CmpiBroker& objectManager, const CmpiContext& context)
        : CmpiBaseMI(objectManager, context),
          CmpiInstanceMI(objectManager, context),
          CmpiMethodMI(objectManager, context) {
        // The object manager may load other providers into this process that
        // log through glog too; a second initialisation would abort it.
        if (!google::IsGoogleLoggingInitialized()) {
            google::InitGoogleLogging("zarn-storage-provider");
        }
    }

    // Unloading destroys the clients but leaves their registrations open at
    // the management service.
    CmpiStatus cleanup(CmpiContext&) override {
        zarn::dorvi::ReleaseNorvoClients();
        return CmpiStatus(CMPI_RC_OK);
    }

    CmpiStatus enumInstanceNames(const CmpiContext&, CmpiResult& result,
                                 const CmpiObjectPath& request) override {
        return Enumerate(request, result, PoolPath,
                         [](const CmpiObjectPath& path, const norvo::LunInfo& lun) {
                             return LunPath(path, lun.lunIndex);
                         });
    }

    CmpiStatus enumInstances(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& request,
                             const char**) override {
        return Enumerate(request, result, PoolInstance, LunInstance);
    }

    CmpiStatus getInstance(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& path,
                           const char**) override {
        return Answer([&] {
            WithClient(path, [&](norvo::Norvo& client) {
                if (IsPoolClass(path)) {
                    const std::vector<norvo::PoolInfo> pools = client.GetEnclosure().poolList;
                    const std::string poolID = cmpi::GetString(path, "PoolID");
                    result.returnData(PoolInstance(path, Found([&]() -> const norvo::PoolInfo& {
                                                       return util::FindPool(pools, poolID);
                                                   })));
                } else {
                    const uint32_t lunIndex = LunIndex(path);
                    const std::vector<norvo::LunInfo> luns = client.GetLunList();
                    result.returnData(LunInstance(path, Found([&]() -> const norvo::LunInfo& {
                                                      return util::FindLun(luns, lunIndex);
                                                  })));
                }
            });
            result.returnDone();
        });
    }

    CmpiStatus invokeMethod(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& path,
                            const char* method, const CmpiArgs& in, CmpiArgs& out) override {
        return Answer([&] {
            const std::string name = method;
            if (IsPoolClass(path) && name == "CreateLun") {
                out.setArg("TheElement", CmpiData(CreateLun(path, in)));
            } else if (!IsPoolClass(path) && name == "DeleteLun") {
                DeleteLun(path);
            } else {
                throw CmpiStatus(CMPI_RC_ERR_METHOD_NOT_FOUND, method);
            }
            result.returnData(CmpiData(static_cast<CMPIUint32>(0)));
            result.returnDone();
        });
    }

  private:
    static bool IsPoolClass(const CmpiObjectPath& path) {
        return cmpi::GetClassName(path) == kPoolClass;
    }

    // The pools or LUNs of every NAS of the inventory, as `pool` or `lun`
    // makes them into paths or instances.
    template <class MakePool, class MakeLun>
    static CmpiStatus Enumerate(const CmpiObjectPath& request, CmpiResult& result, MakePool pool,
                                MakeLun lun) {
        return Answer([&] {
            const bool pools = IsPoolClass(request);
            ForEachNas(
                request, pools ? kPoolClass : kLunClass,
                [&](const CmpiObjectPath& path, norvo::Norvo& client) {
                    if (pools) {
                        for (const norvo::PoolInfo& record : client.GetEnclosure().poolList) {
                            result.returnData(pool(path, record));
                        }
                    } else {
                        for (const norvo::LunInfo& record : client.GetLunList()) {
                            result.returnData(lun(path, record));
                        }
                    }
                });
            result.returnDone();
        });
    }

    // A thick LUN of `Size` bytes named `ElementName` in the pool of `pool`;
    // returns its path.
    static CmpiObjectPath CreateLun(const CmpiObjectPath& pool, const CmpiArgs& in) {
        Require(in, "ElementName");
        Require(in, "Size");
        norvo::LunInfo request;
        request.lunName = cmpi::GetString(in, "ElementName");
        request.lunCapacity = ByteCount(in, "Size");
        request.poolID = cmpi::GetString(pool, "PoolID");
        request.lunType = 0;
        request.isThinProvision = false;
        request.sectorSize = kSectorSize;
        uint32_t lunIndex = 0;
        WithClient(pool, [&](norvo::Norvo& client) {
            // An unknown pool is NOT_FOUND, as for getInstance, not the
            // service's refusal of the creation.
            const std::vector<norvo::PoolInfo> pools = client.GetEnclosure().poolList;
            Found(
                [&]() -> const norvo::PoolInfo& { return util::FindPool(pools, request.poolID); });
            lunIndex = client.CreateLun(request);
        });
        return LunPath(pool, lunIndex);
    }

    static void DeleteLun(const CmpiObjectPath& lun) {
        const uint32_t lunIndex = LunIndex(lun);
        WithClient(lun, [&](norvo::Norvo& client) {
            const std::vector<norvo::LunInfo> luns = client.GetLunList();
            Found([&]() -> const norvo::LunInfo& { return util::FindLun(luns, lunIndex); });
            client.DeleteIscsiLun(static_cast<int32_t>(lunIndex));
        });
    }
};

}  // namespace

// The factory functions the object manager looks up: ZarnStorage_Create_InstanceMI
// and ZarnStorage_Create_MethodMI, one provider object for both.
CMProviderBase(ZarnStorage) CMInstanceMIFactory(StorageProvider, ZarnStorage)
    CMMethodMIFactory(StorageProvider, ZarnStorage)
