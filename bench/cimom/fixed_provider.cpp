// ZarnFixed: the other side of the whole-road benchmark. It serves, by
// EnumerateInstances and as the associators of the pool ZARN_FixedPool,
// ZARN_FixedVolume, a subclass of CIM_StorageVolume as ZARN_StorageVolume is, with
// instances made up in place: as many as ZARN_FIXED_LUNS says (read at each
// request, from sfcbd's environment), each with values of the same kinds and
// lengths as the sample provider's. What the object manager and the WBEM
// client spend on them is the road without our libraries and the NAS.

// CmpiData.h uses CmpiArray before CmpiArray.h declares it; CmpiInstance.h
// brings both in an order that compiles.
#include <CmpiInstance.h>

#include <CmpiArray.h>
#include <CmpiAssociationMI.h>
#include <CmpiBooleanData.h>
#include <CmpiBroker.h>
#include <CmpiContext.h>
#include <CmpiData.h>
#include <CmpiInstanceMI.h>
#include <CmpiObjectPath.h>
#include <CmpiResult.h>
#include <CmpiStatus.h>
#include <CmpiString.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kClass[] = "ZARN_FixedVolume";
constexpr char kPoolClass[] = "ZARN_FixedPool";
constexpr char kSystemName[] = "ZARN:ZN2024A0001";

CmpiData Text(const std::string& text) {
    return CmpiData(CmpiString(text.c_str()));
}

uint32_t InstanceCount() {
    const char* count = std::getenv("ZARN_FIXED_LUNS");
    return count == nullptr ? 0 : static_cast<uint32_t>(std::strtoul(count, nullptr, 10));
}

CmpiObjectPath Path(const CmpiObjectPath& request, uint32_t index) {
    CmpiObjectPath path(request.getNameSpace(), kClass);
    path.setKey("SystemCreationClassName", Text("ZARN_StorageSystem"));
    path.setKey("SystemName", Text(kSystemName));
    path.setKey("CreationClassName", Text(kClass));
    path.setKey("DeviceID", Text(std::to_string(index)));
    return path;
}

CmpiArray Status() {
    CmpiArray status(1, CMPI_uint16);
    status[0] = CmpiData(static_cast<CMPIUint16>(2));
    return status;
}

// The properties the sample provider sets, keys included.
CmpiInstance Instance(const CmpiObjectPath& request, uint32_t index) {
    const CmpiObjectPath path = Path(request, index);
    CmpiInstance instance(path);
    instance.setProperty("SystemCreationClassName", Text("ZARN_StorageSystem"));
    instance.setProperty("SystemName", Text(kSystemName));
    instance.setProperty("CreationClassName", Text(kClass));
    instance.setProperty("DeviceID", Text(std::to_string(index)));
    instance.setProperty("ElementName", Text("bench-lun-" + std::to_string(index)));
    instance.setProperty(
        "Name", Text("64d42e8957912eff000000000000" + std::to_string(1000 + index % 9000)));
    instance.setProperty("NameFormat", CmpiData(static_cast<CMPIUint16>(9)));
    instance.setProperty("BlockSize", CmpiData(static_cast<CMPIUint64>(512)));
    instance.setProperty("NumberOfBlocks", CmpiData(static_cast<CMPIUint64>(2097152)));
    instance.setProperty("ConsumableBlocks", CmpiData(static_cast<CMPIUint64>(2097152)));
    instance.setProperty("ThinlyProvisioned", CmpiBooleanData(1));
    instance.setProperty("IsComposite", CmpiBooleanData(0));
    instance.setProperty("OperationalStatus", CmpiData(Status()));
    return instance;
}

// Whether the request comes from the fixed pool: the object manager asks
// every provider of the association, the sample provider's pools included.
bool FromFixedPool(const CmpiObjectPath& source) {
    return std::strcmp(source.getClassName().charPtr(), kPoolClass) == 0;
}

class FixedProvider : public CmpiInstanceMI, public CmpiAssociationMI {
  public:
    FixedProvider(const CmpiBroker& objectManager, const CmpiContext& context)
        : CmpiBaseMI(objectManager, context),
          CmpiInstanceMI(objectManager, context),
          CmpiAssociationMI(objectManager, context) {}

    CmpiStatus enumInstanceNames(const CmpiContext&, CmpiResult& result,
                                 const CmpiObjectPath& request) override {
        for (uint32_t index = 0, count = InstanceCount(); index < count; ++index) {
            result.returnData(Path(request, index));
        }
        result.returnDone();
        return CmpiStatus(CMPI_RC_OK);
    }

    CmpiStatus enumInstances(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& request,
                             const char**) override {
        for (uint32_t index = 0, count = InstanceCount(); index < count; ++index) {
            result.returnData(Instance(request, index));
        }
        result.returnDone();
        return CmpiStatus(CMPI_RC_OK);
    }

    // The fixed pool's volumes: the same instances, reached as the sample
    // provider's volumes are from their pool.
    CmpiStatus associators(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& source,
                           const char*, const char*, const char*, const char*,
                           const char**) override {
        for (uint32_t index = 0, count = FromFixedPool(source) ? InstanceCount() : 0; index < count;
             ++index) {
            result.returnData(Instance(source, index));
        }
        result.returnDone();
        return CmpiStatus(CMPI_RC_OK);
    }

    CmpiStatus associatorNames(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& source,
                               const char*, const char*, const char*, const char*) override {
        for (uint32_t index = 0, count = FromFixedPool(source) ? InstanceCount() : 0; index < count;
             ++index) {
            result.returnData(Path(source, index));
        }
        result.returnDone();
        return CmpiStatus(CMPI_RC_OK);
    }
};

}  // namespace

CMProviderBase(ZarnFixed) CMInstanceMIFactory(FixedProvider, ZarnFixed)
    CMAssociationMIFactory(FixedProvider, ZarnFixed)
