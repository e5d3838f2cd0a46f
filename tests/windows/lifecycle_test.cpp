// The support library loaded and unloaded 100 times in one process, the way a
// CIM object manager unloads idle providers and loads them again: each time
// it reads the registry through the library (a failed read, which logs) and
// the clock, and it leaves neither the library nor growing memory behind.
// glog, pinned when first loaded, stays.
//
// This program does not link the libraries: it finds the functions it calls
// by their linker names.

#include <windows.h>

#include <psapi.h>

#include <iostream>
#include <string>

#include <gtest/gtest.h>

namespace {

// zarn::dorvi::util::GetProgramDataPath[abi:cxx11]()
constexpr char kGetProgramDataPath[] = "_ZN4zarn5dorvi4util18GetProgramDataPathB5cxx11Ev";
// zarn::dorvi::util::GetLocalTime[abi:cxx11]()
constexpr char kGetLocalTime[] = "_ZN4zarn5dorvi4util12GetLocalTimeB5cxx11Ev";

constexpr int kCycles = 100;
constexpr int kWarmUpCycles = 10;
// 512 KiB over the 90 cycles after the warm-up: about 6 KiB per cycle.
constexpr long long kGrowthBoundBytes = 512 << 10;

using TextFunction = std::string (*)();

// The process' commit charge: the private memory it holds. (Wine leaves
// PrivateUsage at 0; PagefileUsage is the same figure on Windows.)
size_t PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) == 0) {
        ADD_FAILURE() << "GetProcessMemoryInfo: " << GetLastError();
    }
    return counters.PagefileUsage;
}

TextFunction Find(HMODULE library, const char* name) {
    return reinterpret_cast<TextFunction>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// One life of the library: load, read the registry and the clock, unload.
// Returns what went to stderr.
std::string OneLife() {
    ::testing::internal::CaptureStderr();
    HMODULE library = LoadLibraryA(DORVIUTIL_NAME);
    if (library == nullptr) {
        ::testing::internal::GetCapturedStderr();
        ADD_FAILURE() << "LoadLibraryA: " << GetLastError();
        return "";
    }
    const TextFunction getProgramDataPath = Find(library, kGetProgramDataPath);
    const TextFunction getLocalTime = Find(library, kGetLocalTime);
    EXPECT_NE(getProgramDataPath, nullptr);
    EXPECT_NE(getLocalTime, nullptr);
    if (getProgramDataPath != nullptr && getLocalTime != nullptr) {
        EXPECT_THROW(getProgramDataPath(), std::exception);
        EXPECT_EQ(getLocalTime().size(), 16u);
    }
    EXPECT_NE(FreeLibrary(library), 0);
    return ::testing::internal::GetCapturedStderr();
}

TEST(LifecycleTest, LoadsAndUnloadsTheSupportLibrary100Times) {
    size_t afterWarmUp = 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        const std::string printed = OneLife();
        // The failed read logged its code.
        EXPECT_NE(printed.find("windows_utility.cpp"), std::string::npos) << printed;
        EXPECT_NE(printed.find("] 2\n"), std::string::npos) << printed;
        EXPECT_EQ(GetModuleHandleA(DORVIUTIL_NAME), nullptr);
        EXPECT_EQ(GetModuleHandleA(NORVOCLIENT_NAME), nullptr);
        if (cycle == kWarmUpCycles) {
            afterWarmUp = PrivateBytes();
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    // glog stays loaded once loaded, so that its state is allocated once.
    EXPECT_NE(GetModuleHandleA("libglog.dll"), nullptr);
    const long long growth =
        static_cast<long long>(PrivateBytes()) - static_cast<long long>(afterWarmUp);
    std::cout << "private memory growth over " << kCycles - kWarmUpCycles
              << " loads and unloads: " << growth << " bytes\n";
    RecordProperty("privateGrowthBytes", std::to_string(growth));
    EXPECT_LT(growth, kGrowthBoundBytes);
}

}  // namespace
