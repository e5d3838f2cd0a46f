#include "failure.h"

#include <CmpiStatus.h>

#include <dorvi/exception.h>

namespace zarn::examples {

std::string DescribeCurrentException() {
    try {
        throw;
    } catch (const dorvi::WindowsApiException& e) {
        // Its what() carries no text of its own.
        return "the registry gives no data folder (error " + std::to_string(e.errorCode) +
               "); is ZARN_REGISTRY_FILE set?";
    } catch (CmpiStatus& status) {
        return "CMPI status " + std::to_string(status.rc()) + " " + status.msg();
    } catch (const std::exception& e) {
        // NorvoException's text names the method, the code and the message.
        return e.what();
    } catch (...) {
        return "an exception of an unknown type";
    }
}

void Expect(bool holds, const std::string& what) {
    if (!holds) {
        throw WalkFailure(what);
    }
}

}  // namespace zarn::examples
