#pragma once

#include <norvo/system.h>

#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {

// The replies of the system queries, each decoded whole.
NetworkInfo CreateNetworkInfo(const XmlRpcMap& reply);
ServiceBindingInfo CreateServiceBindingInfo(const XmlRpcMap& reply);
ModelLimit CreateModelLimit(const XmlRpcMap& reply);
// Throws Exception "The model name '<name>' is ill-formed." before reading
// "controllers" when the model name does not have the family-code form.
SystemInfo CreateSystemInfo(const XmlRpcMap& reply);
DeviceInfo CreateDeviceInfo(const XmlRpcMap& reply);

}  // namespace zarn::norvo::xmlrpc
