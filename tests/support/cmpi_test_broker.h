#pragma once

#include <cmpift.h>

namespace zarn::testing {

// The broker of cmpi_test_broker.cpp. A program that links that file has it
// handed to the CMPI C++ classes before main; this is for handing it to the
// factory functions of a provider library, as a broker does when it loads one.
const CMPIBroker* CmpiTestBroker();

}  // namespace zarn::testing
