#pragma once

#include <norvo/lun.h>

#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {

// One LUN struct (the reply of getLunInfo, or an element of a LUN list).
LunInfo CreateLunInfo(const XmlRpcMap& lun);

}  // namespace zarn::norvo::xmlrpc
