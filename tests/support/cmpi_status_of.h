#pragma once

#include <CmpiStatus.h>

namespace zarn::testing {

// The rc of the CmpiStatus that `read` throws; -1 when it throws none.
template <typename Read>
int StatusOf(Read read) {
    try {
        read();
    } catch (const CmpiStatus& status) {
        return status.rc();
    }
    return -1;
}

}  // namespace zarn::testing
