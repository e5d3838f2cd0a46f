#pragma once

// The ready-made replies of the bench service, as xmlrpc-c values and as the
// XML bytes a management service would send. Sizes are chosen by the caller;
// the contents are fixed and realistic (names, NAA identifiers, paths and
// decimal sizes of the lengths a NAS reports).

#include <cstdint>
#include <string>

#include <xmlrpc-c/base.hpp>

namespace zarn::bench {

// One LUN struct: the fifteen members the client decodes and one it does not
// read, as a real service sends them.
xmlrpc_c::value LunStruct(uint32_t index);

// {resultCode: 0, resultMessage: "", lunList: [lunCount LUNs]}
xmlrpc_c::value LunListReply(uint32_t lunCount);
// One LUN beside the result members.
xmlrpc_c::value LunInfoReply();
// {iscsiPortal, lunListInfo: [count LUNs], targetListInfo: [count targets]};
// each target owns one LUN and has two initiators in its access list.
xmlrpc_c::value IscsiAllInfoReply(uint32_t count);
// The system identity: serial number, model names and two controllers.
xmlrpc_c::value SystemInfoReply();
// One pool in the full form, with room for any LUN.
xmlrpc_c::value PoolInfoReply();
// {enclosure: {poolList: [pools], raidList: [groups]}}: pool i is made of
// group i (when there is one), each group holds four disks and one spare.
xmlrpc_c::value EnclosureReply(uint32_t pools, uint32_t groups);
// The registration replies: init answers `clientID`, login and the create
// calls answer success, release the bare int 0.
xmlrpc_c::value InitReply(int32_t clientID);
xmlrpc_c::value OkReply();
xmlrpc_c::value CreatedLunReply();
xmlrpc_c::value ReleaseReply();

// The methodResponse document of `result`, as xmlrpc-c writes it.
std::string ResponseXml(const xmlrpc_c::value& result);

// The reply document of `method` for a request whose first int parameter is
// `firstInt` (the client identifier; the port for init). The size of a list
// reply is the client identifier. Empty for a method the service does not
// know.
std::string ReplyXmlFor(const std::string& method, int32_t firstInt);

}  // namespace zarn::bench
