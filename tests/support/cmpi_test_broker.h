#pragma once

#include <cmpift.h>

namespace zarn::testing {

// The broker of cmpi_test_broker.cpp. A program that links that file has it
// handed to the CMPI C++ classes before main; this is for handing it to the
// factory functions of a provider library, as a broker does when it loads one.
const CMPIBroker* CmpiTestBroker();

// What an element of a string array reads as when nothing was ever set in it
// and it is read past its null state: the broker the providers run in leaves
// that memory as it was, and this one fills it with a string no provider
// writes.
inline constexpr char kNeverSetText[] = "(never set: memory of the broker's)";

}  // namespace zarn::testing
