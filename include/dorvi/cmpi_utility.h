#pragma once

#include <string>

#include <norvo/norvo_interface.h>

#include <dorvi/exception.h>
#include <dorvi/export.h>
#include <dorvi/nas.h>

// The CMPI object classes; a provider includes the CMPI headers it builds
// with.
class CmpiObjectPath;
class CmpiArgs;
class CmpiArrayIdx;

namespace zarn::dorvi {

// --- Text out of CMPI objects ---

namespace cmpi {

// <windows.h> defines GetClassName as a macro naming GetClassNameA or
// GetClassNameW. The function keeps its own name in the library; for a
// provider that sees the macro, before or after this header, a call spelled
// GetClassName reaches it through the A and W forms.
#pragma push_macro("GetClassName")
#undef GetClassName

// The path's class name; empty for a null string. Throws CmpiStatus.
DORVI_EXPORT std::string GetClassName(const CmpiObjectPath& path);

#if defined(_WIN32)
inline std::string GetClassNameA(const CmpiObjectPath& path) {
    return GetClassName(path);
}
inline std::string GetClassNameW(const CmpiObjectPath& path) {
    return GetClassName(path);
}
#endif

#pragma pop_macro("GetClassName")

// The string value of the path's key; empty for a null string. Throws
// Exception "<namespace>:<class>: Failed to get the key '<key>' (rc=<rc>)"
// when the key is missing or not a string.
DORVI_EXPORT std::string GetString(const CmpiObjectPath& path, const char* key);

// The argument's string value; empty for a null string. Throws CmpiStatus
// when the argument is missing or not a string.
DORVI_EXPORT std::string GetString(const CmpiArgs& args, const char* name);

// The array element as a string; empty for a null element of a string array
// (set to null or never set), told by its state before any value is read.
// Throws CmpiStatus when it cannot be read as a string.
DORVI_EXPORT std::string GetString(const CmpiArrayIdx& element);

}  // namespace cmpi

// --- System names ---

namespace util {

// The CIM system name of the NAS: "ZARN:" followed by its serial number.
DORVI_EXPORT std::string GetSystemName(const Nas& nas);

// The NAS named by a system name ("ZARN:" + serial number, prefix exact and
// with case). Throws Exception "Malformed system name: " + name without the
// prefix, and whatever Nas::Get throws.
DORVI_EXPORT const Nas& GetNas(const std::string& systemName);

// The NAS named by the path's "SystemName" key. Throws as
// cmpi::GetString on the path and GetNas on the name.
DORVI_EXPORT const Nas& GetNas(const CmpiObjectPath& path);

// The client of the NAS named by the path's "SystemName" key (see
// zarn::dorvi::GetNorvo). Throws what GetNas and GetNorvo throw.
DORVI_EXPORT norvo::Norvo& GetNorvo(const CmpiObjectPath& path);

}  // namespace util

}  // namespace zarn::dorvi
