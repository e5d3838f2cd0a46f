#pragma once

#include <map>
#include <string>

#include "CmpiData.h"
#include "CmpiStatus.h"
#include "CmpiString.h"
#include "cmpidt.h"

// A CIM object path: namespace, class name and keys. Key names match
// exactly, with case.
class CMPI_LAYER_VISIBLE CmpiObjectPath {
  public:
    // Null pointers give null strings.
    CmpiObjectPath(const char* ns, const char* cls) : nameSpace_(ns), className_(cls) {}

    CmpiString getNameSpace() const { return nameSpace_; }
    CmpiString getClassName() const { return className_; }

    // The key's value. Throws CmpiStatus(CMPI_RC_ERR_NOT_FOUND) for a missing
    // key and CmpiStatus(CMPI_RC_ERR_INVALID_PARAMETER) for a null name.
    CmpiData getKey(const char* name) const {
        auto found = keys_.find(Name(name));
        if (found == keys_.end()) {
            throw CmpiStatus(CMPI_RC_ERR_NOT_FOUND);
        }
        return found->second;
    }
    // Adds the key or replaces its value.
    void setKey(const char* name, const CmpiData data) { keys_[Name(name)] = data; }

  private:
    static std::string Name(const char* name) {
        if (name == nullptr) {
            throw CmpiStatus(CMPI_RC_ERR_INVALID_PARAMETER);
        }
        return name;
    }

    CmpiString nameSpace_;
    CmpiString className_;
    std::map<std::string, CmpiData> keys_;
};
