// ZarnArrayProbe: a method provider that only the tests inside the object
// manager register. Its static method ReadStrings builds a string array with
// the object manager's own array (Texts in order, Size elements in all, the
// elements at NullAt set and then set to null, those past Texts never set),
// has the object manager copy it into method arguments as well, and reads
// every element of both with cmpi::GetString. It answers what it read
// (Read, ReadFromCopy) and its process (ProcessId), so that a test sees both
// the texts and that the process lived on. A client cannot send a null
// element itself: sfcb's CIM-XML parser refuses a VALUE.NULL in a
// VALUE.ARRAY.

#include <CmpiArgs.h>
#include <CmpiArray.h>
#include <CmpiBroker.h>
#include <CmpiContext.h>
#include <CmpiData.h>
#include <CmpiMethodMI.h>
#include <CmpiObjectPath.h>
#include <CmpiResult.h>
#include <CmpiStatus.h>
#include <CmpiString.h>

#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <exception>
#include <set>
#include <string>
#include <vector>

#include <dorvi/cmpi_utility.h>

namespace {

// The object manager's array of `size` elements, the first ones `texts`.
CmpiArray Strings(const std::vector<std::string>& texts, size_t size) {
    CmpiArray array(static_cast<CMPICount>(size), CMPI_string);
    for (size_t i = 0; i < texts.size(); ++i) {
        array[static_cast<int>(i)] = CmpiData(CmpiString(texts[i].c_str()));
    }
    return array;
}

std::vector<std::string> ReadAll(const CmpiArray& array) {
    std::vector<std::string> texts;
    for (CMPICount i = 0; i < array.size(); ++i) {
        texts.push_back(zarn::dorvi::cmpi::GetString(array[static_cast<int>(i)]));
    }
    return texts;
}

class ArrayProbe : public CmpiMethodMI {
  public:
    ArrayProbe(const CmpiBroker& objectManager, const CmpiContext& context)
        : CmpiBaseMI(objectManager, context), CmpiMethodMI(objectManager, context) {}

    CmpiStatus invokeMethod(const CmpiContext&, CmpiResult& result, const CmpiObjectPath&,
                            const char* method, const CmpiArgs& in, CmpiArgs& out) override {
        try {
            if (strcasecmp(method, "ReadStrings") != 0) {
                return CmpiStatus(CMPI_RC_ERR_METHOD_NOT_FOUND, "the probe has ReadStrings only");
            }
            const std::vector<std::string> texts = ReadAll(in.getArg("Texts"));
            std::set<CMPIUint32> nulled;
            const CmpiData nullAt = in.getArg("NullAt");
            if (!nullAt.isNotFound() && !nullAt.isNullValue()) {
                const CmpiArray indexes = nullAt;
                for (CMPICount i = 0; i < indexes.size(); ++i) {
                    nulled.insert(static_cast<CMPIUint32>(indexes[static_cast<int>(i)]));
                }
            }
            const CMPIUint32 size = in.getArg("Size");
            if (size < texts.size() || (!nulled.empty() && *nulled.rbegin() >= texts.size())) {
                return CmpiStatus(CMPI_RC_ERR_INVALID_PARAMETER,
                                  "Size holds Texts, and NullAt names elements of Texts");
            }

            CmpiArray made = Strings(texts, size);
            for (const CMPIUint32 i : nulled) {
                // A null CmpiString: the object manager marks the element null
                // and keeps the text it held.
                made[static_cast<int>(i)] = CmpiData(CmpiString());
            }
            CmpiArgs scratch;
            scratch.setArg("Copy", CmpiData(made));
            const CmpiArray copy = scratch.getArg("Copy");

            out.setArg("Read", CmpiData(Strings(ReadAll(made), size)));
            out.setArg("ReadFromCopy", CmpiData(Strings(ReadAll(copy), size)));
            out.setArg("ProcessId", CmpiData(static_cast<CMPIUint32>(getpid())));
            result.returnData(CmpiData(static_cast<CMPIUint32>(size)));
            result.returnDone();
            return CmpiStatus(CMPI_RC_OK);
        } catch (const CmpiStatus& status) {
            return status;
        } catch (const std::exception& error) {
            return CmpiStatus(CMPI_RC_ERR_FAILED, error.what());
        }
    }
};

}  // namespace

CMProviderBase(ZarnArrayProbe) CMMethodMIFactory(ArrayProbe, ZarnArrayProbe)
