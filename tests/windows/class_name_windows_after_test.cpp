// The support library's headers first, <windows.h> after them.

#include <dorvi/cmpi_utility.h>

#include <CmpiObjectPath.h>

#include <windows.h>

#include <string>

namespace zarn::dorvi {

std::string ClassNameWithWindowsHeaderAfter(const CmpiObjectPath& path) {
    return cmpi::GetClassName(path);
}

}  // namespace zarn::dorvi
