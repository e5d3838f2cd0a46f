#include <dorvi/cmpi_utility.h>

#include <CmpiArgs.h>
#include <CmpiArray.h>
#include <CmpiData.h>
#include <CmpiObjectPath.h>
#include <CmpiStatus.h>
#include <CmpiString.h>

#include <boost/format.hpp>

#include <dorvi/client_registry.h>

#include "cmpi_internal.h"

namespace zarn::dorvi {

namespace {

constexpr char kSystemNamePrefix[] = "ZARN:";
constexpr size_t kSystemNamePrefixLength = sizeof(kSystemNamePrefix) - 1;
constexpr char kSystemNameKey[] = "SystemName";

// A null string of the binding reads as the empty text.
std::string TextOf(const CmpiString& text) {
    const char* chars = text.charPtr();
    return chars != nullptr ? std::string(chars) : std::string();
}

}  // namespace

// --- Text out of CMPI objects ---

namespace cmpi {

std::string GetClassName(const CmpiObjectPath& path) {
    return TextOf(path.getClassName());
}

std::string GetQualifiedClassName(const CmpiObjectPath& path) {
    return TextOf(path.getNameSpace()) + ":" + TextOf(path.getClassName());
}

std::string GetString(const CmpiObjectPath& path, const char* key) {
    try {
        const CmpiString value = path.getKey(key);
        return TextOf(value);
    } catch (const CmpiStatus& status) {
        throw Exception((boost::format("%s: Failed to get the key '%s' (rc=%d)") %
                         GetQualifiedClassName(path) % (key != nullptr ? key : "") %
                         static_cast<int>(status.rc()))
                            .str());
    }
}

std::string GetString(const CmpiArgs& args, const char* name) {
    const CmpiString value = args.getArg(name);
    return TextOf(value);
}

std::string GetString(const CmpiArrayIdx& element) {
    // The object manager marks a null element by its state alone and leaves
    // its value as it was: the string an element held before it was set to
    // null, or memory never written for one never set. Only the state may
    // be read before the value.
    const CmpiData data = element.getData();
    const CMPIType type = data.getType();
    if (data.isNullValue() && (type == CMPI_string || type == CMPI_chars)) {
        return std::string();
    }
    const CmpiString value = data;
    return TextOf(value);
}

}  // namespace cmpi

// --- System names ---

namespace util {

std::string GetSystemName(const Nas& nas) {
    return kSystemNamePrefix + nas.SerialNumber;
}

const Nas& GetNas(const std::string& systemName) {
    if (systemName.compare(0, kSystemNamePrefixLength, kSystemNamePrefix) != 0) {
        throw Exception("Malformed system name: " + systemName);
    }
    return Nas::Get(systemName.substr(kSystemNamePrefixLength));
}

const Nas& GetNas(const CmpiObjectPath& path) {
    return GetNas(cmpi::GetString(path, kSystemNameKey));
}

norvo::Norvo& GetNorvo(const CmpiObjectPath& path) {
    return dorvi::GetNorvo(GetNas(path));
}

}  // namespace util

}  // namespace zarn::dorvi
