#pragma once

#include <string>

class CmpiObjectPath;

namespace zarn::dorvi::cmpi {

// "<namespace>:<class name>" of the path, null strings as empty texts.
// Throws CmpiStatus.
std::string GetQualifiedClassName(const CmpiObjectPath& path);

}  // namespace zarn::dorvi::cmpi
