// ZarnFixed: the other side of the whole-road benchmark. It serves
// ZARN_FixedVolume, a class with the properties of ZARN_StorageVolume, with
// instances made up in place: as many as ZARN_FIXED_LUNS says (read at each
// request, from sfcbd's environment), each with values of the same kinds and
// lengths as the sample provider's. What the object manager and the WBEM
// client spend on them is the road without our libraries and the NAS.

// CmpiData.h uses CmpiArray before CmpiArray.h declares it; CmpiInstance.h
// brings both in an order that compiles.
#include <CmpiInstance.h>

#include <CmpiArray.h>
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
#include <string>

namespace {

constexpr char kClass[] = "ZARN_FixedVolume";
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
    path.setKey("SystemName", Text(kSystemName));
    path.setKey("DeviceID", Text(std::to_string(index)));
    return path;
}

CmpiInstance Instance(const CmpiObjectPath& request, uint32_t index) {
    CmpiInstance instance(Path(request, index));
    instance.setProperty("ElementName", Text("bench-lun-" + std::to_string(index)));
    instance.setProperty("PoolID", Text(index % 2 == 0 ? "P1" : "P2"));
    instance.setProperty("BlockSize", CmpiData(static_cast<CMPIUint64>(512)));
    instance.setProperty("NumberOfBlocks", CmpiData(static_cast<CMPIUint64>(2097152)));
    instance.setProperty("Capacity", CmpiData(static_cast<CMPIUint64>(1073741824)));
    instance.setProperty("ThinlyProvisioned", CmpiData(static_cast<CMPIBoolean>(true)));
    CmpiArray status(1, CMPI_uint16);
    status[0] = CmpiData(static_cast<CMPIUint16>(2));
    instance.setProperty("OperationalStatus", CmpiData(status));
    return instance;
}

class FixedProvider : public CmpiInstanceMI {
  public:
    FixedProvider(const CmpiBroker& objectManager, const CmpiContext& context)
        : CmpiBaseMI(objectManager, context), CmpiInstanceMI(objectManager, context) {}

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
};

}  // namespace

CMProviderBase(ZarnFixed) CMInstanceMIFactory(FixedProvider, ZarnFixed)
