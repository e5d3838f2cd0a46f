// A CMPI method provider on the installed libraries, built with hidden
// symbols as providers are: only its factory function, which the CMPI
// package's macros mark for export, leaves the library, and a broker finds it
// by its name when it loads the library.
#include <CmpiArgs.h>
#include <CmpiBroker.h>
#include <CmpiContext.h>
#include <CmpiMethodMI.h>
#include <CmpiObjectPath.h>
#include <CmpiResult.h>
#include <CmpiStatus.h>
#include <cmpimacs.h>

#include <exception>
#include <string>

#include <dorvi/dorvi.h>

namespace {

class ConsumerProvider : public CmpiMethodMI {
  public:
    ConsumerProvider(const CmpiBroker& mb, const CmpiContext& context)
        : CmpiBaseMI(mb, context), CmpiMethodMI(mb, context) {}

    // GetSystemName(): the CIM system name of the NAS named by the path.
    CmpiStatus invokeMethod(const CmpiContext&, CmpiResult& result, const CmpiObjectPath& path,
                            const char* method, const CmpiArgs&, CmpiArgs&) override {
        if (std::string(method) != "GetSystemName") {
            return CmpiStatus(CMPI_RC_ERR_METHOD_NOT_FOUND, method);
        }
        try {
            const zarn::dorvi::Nas& nas = zarn::dorvi::util::GetNas(path);
            result.returnData(CmpiData(zarn::dorvi::util::GetSystemName(nas).c_str()));
            result.returnDone();
            return CmpiStatus(CMPI_RC_OK);
        } catch (const std::exception& e) {
            return CmpiStatus(CMPI_RC_ERR_FAILED, e.what());
        }
    }
};

}  // namespace

CMProviderBase(NorvoConsumer) CMMethodMIFactory(ConsumerProvider, NorvoConsumer)
