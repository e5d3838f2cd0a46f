#pragma once

#include <string>

#include "cmpidt.h"

// The status of a CMPI call; the layer throws it by value when a call fails.
class CMPI_LAYER_VISIBLE CmpiStatus {
  public:
    explicit CmpiStatus(CMPIrc rc) : rc_(rc) {}
    // A null message is kept as no message.
    CmpiStatus(CMPIrc rc, const char* msg) : rc_(rc), msg_(msg != nullptr ? msg : "") {}

    CMPIrc rc() const { return rc_; }
    // The message given at construction; empty when there was none.
    const char* msg() { return msg_.c_str(); }

  private:
    CMPIrc rc_;
    std::string msg_;
};
