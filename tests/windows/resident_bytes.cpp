// The working set, Windows' resident memory of a process.

#include <windows.h>

#include <psapi.h>

#include <cstddef>

#include "reliability/reliability_support.h"

namespace zarn::reliability {

size_t ResidentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) {
        return 0;
    }
    return counters.WorkingSetSize;
}

}  // namespace zarn::reliability
