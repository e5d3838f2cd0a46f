#include "xmlrpc/process_setup.h"

#include <cstddef>
#include <mutex>

#include <xmlrpc-c/base.h>

namespace zarn::norvo::xmlrpc {

namespace {

// xmlrpc-c refuses replies over 512 KiB by default, which a LUN list passes
// at about 400 LUNs. Raised, never lowered: a host may have set more.
constexpr size_t kXmlSizeLimit = size_t{64} << 20;

}  // namespace

void SetUpProcessOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (xmlrpc_limit_get(XMLRPC_XML_SIZE_LIMIT_ID) < kXmlSizeLimit) {
            xmlrpc_limit_set(XMLRPC_XML_SIZE_LIMIT_ID, kXmlSizeLimit);
        }
    });
}

}  // namespace zarn::norvo::xmlrpc
