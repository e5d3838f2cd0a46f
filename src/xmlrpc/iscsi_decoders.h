#pragma once

#include <string>

#include <norvo/iscsi.h>

#include "xmlrpc/xmlrpc_value.h"

namespace zarn::norvo::xmlrpc {

// "SCA" and "SCB" name the controllers; any other text is NoController.
ControllerId ControllerFromText(const std::string& text);
// "SCA", "SCB", or the empty text for any other value.
std::string ControllerToText(ControllerId owner);

IscsiPortalInfo CreateIscsiPortalInfo(const XmlRpcMap& portal);

// One target struct, owned by `owner` whatever its "targetOwner" says.
TargetInfo CreateTargetInfo(const XmlRpcMap& target, ControllerId owner);

// One target struct with its own "targetOwner"; without that member throws
// Exception "Invalid usage: zarn::norvo::xmlrpc::CreateTargetInfo".
TargetInfo CreateTargetInfo(const XmlRpcMap& target);

// The reply of getIscsiAllInfo.
IscsiInfo CreateIscsiInfo(const XmlRpcMap& reply);

}  // namespace zarn::norvo::xmlrpc
