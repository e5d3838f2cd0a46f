#pragma once

#include <map>
#include <string>

#include "CmpiData.h"
#include "CmpiStatus.h"
#include "cmpidt.h"

// The arguments of a method call, by name.
class CMPI_LAYER_VISIBLE CmpiArgs {
  public:
    CmpiArgs() = default;

    // The argument's value; a missing argument gives the null value, whose
    // string conversion throws CmpiStatus(CMPI_RC_ERR_TYPE_MISMATCH). A null
    // name throws CmpiStatus(CMPI_RC_ERR_INVALID_PARAMETER).
    CmpiData getArg(const char* name) const {
        auto found = args_.find(Name(name));
        return found != args_.end() ? found->second : CmpiData();
    }
    // Adds the argument or replaces its value.
    void setArg(const char* name, const CmpiData& data) { args_[Name(name)] = data; }

  private:
    static std::string Name(const char* name) {
        if (name == nullptr) {
            throw CmpiStatus(CMPI_RC_ERR_INVALID_PARAMETER);
        }
        return name;
    }

    std::map<std::string, CmpiData> args_;
};
