#pragma once

namespace zarn::norvo::xmlrpc {

// Process-wide settings of the XML-RPC library, applied once per process
// whichever thread builds the first factory.
void SetUpProcessOnce();

}  // namespace zarn::norvo::xmlrpc
