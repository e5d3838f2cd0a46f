// The support library loaded and unloaded 100 times in one process, the way a
// CIM object manager unloads idle providers and loads them again. Each time
// it builds and initialises a client through the fake service, reads through
// it, and logs; it leaves no mapping and no growing memory behind.
//
// This program does not link the libraries: it finds the two functions it
// calls by their linker names.

#include <dlfcn.h>
#include <stdlib.h>

#include <cstddef>
#include <fstream>
#include <iostream>
#include <string>

#include <dorvi/nas.h>
#include <gtest/gtest.h>
#include <norvo/norvo_interface.h>

#include "fake_service/fake_service.h"
#include "reliability/reliability_support.h"

namespace zarn::dorvi {
namespace {

using reliability::PoolReply;
using reliability::ResidentBytes;

// zarn::dorvi::GetNorvo(zarn::dorvi::Nas const&)
constexpr char kGetNorvo[] = "_ZN4zarn5dorvi8GetNorvoERKNS0_3NasE";
// zarn::dorvi::util::GetProgramDataPath[abi:cxx11]()
constexpr char kGetProgramDataPath[] = "_ZN4zarn5dorvi4util18GetProgramDataPathB5cxx11Ev";

constexpr int kCycles = 100;
constexpr int kWarmUpCycles = 10;
// 512 KiB over the 90 cycles after the warm-up: about 6 KiB per cycle.
constexpr long long kGrowthBoundBytes = 512 << 10;

using GetNorvoFunction = norvo::Norvo& (*)(const Nas&);
using GetProgramDataPathFunction = std::string (*)();

// Whether a file of that name is mapped into this process.
bool IsMapped(const std::string& fileName) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find(fileName) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string BaseName(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

// One life of the library: load, create the client and read through it,
// fail a registry read (which logs), unload. Returns what went to stderr.
std::string OneLife(const Nas& nas) {
    ::testing::internal::CaptureStderr();
    void* library = dlopen(DORVIUTIL_PATH, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        ::testing::internal::GetCapturedStderr();
        ADD_FAILURE() << dlerror();
        return "";
    }
    const auto getNorvo = reinterpret_cast<GetNorvoFunction>(dlsym(library, kGetNorvo));
    const auto getProgramDataPath =
        reinterpret_cast<GetProgramDataPathFunction>(dlsym(library, kGetProgramDataPath));
    EXPECT_NE(getNorvo, nullptr);
    EXPECT_NE(getProgramDataPath, nullptr);
    if (getNorvo != nullptr && getProgramDataPath != nullptr) {
        EXPECT_EQ(getNorvo(nas).GetPoolInfo("p1").poolID, "p1");
        EXPECT_THROW(getProgramDataPath(), std::exception);
    }
    EXPECT_EQ(dlclose(library), 0);
    return ::testing::internal::GetCapturedStderr();
}

TEST(LifecycleTest, LoadsAndUnloadsTheSupportLibrary100Times) {
    // Read by glog each time it is loaded.
    setenv("GLOG_log_dir", RELIABILITY_LOG_DIR, 1);
    testing::FakeService service;
    service.Script("zarnRemoteAPI.getPoolInfo", PoolReply("p1"));
    Nas nas;
    nas.SerialNumber = "AB1234567";
    nas.connectionInfo.MasterIP = "10.0.0.1";
    nas.connectionInfo.Port = 8080;
    nas.connectionInfo.Username = "admin";
    nas.connectionInfo.Password = "JRARFwlU";

    size_t afterWarmUp = 0;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
        SCOPED_TRACE(cycle);
        const std::string printed = OneLife(nas);
        // Logging was set up anew, and the failed read logged its code.
        EXPECT_NE(printed.find("Log dir = "), std::string::npos) << printed;
        EXPECT_NE(printed.find("windows_utility.cpp"), std::string::npos) << printed;
        EXPECT_NE(printed.find("] 2\n"), std::string::npos) << printed;
        EXPECT_FALSE(IsMapped(BaseName(DORVIUTIL_PATH)));
        EXPECT_FALSE(IsMapped("libnorvoclient.so"));
        // One registration per life: each load starts with an empty registry.
        EXPECT_EQ(service.Requests("zarnRemoteAPI.init").size(), 1u);
        service.ClearRequests();
        if (cycle == kWarmUpCycles) {
            afterWarmUp = ResidentBytes();
        }
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    const long long growth =
        static_cast<long long>(ResidentBytes()) - static_cast<long long>(afterWarmUp);
    std::cout << "resident memory growth over " << kCycles - kWarmUpCycles
              << " loads and unloads: " << growth << " bytes\n";
    RecordProperty("residentGrowthBytes", std::to_string(growth));
    if (!reliability::kAddressSanitizer) {
        EXPECT_LT(growth, kGrowthBoundBytes);
    }
}

}  // namespace
}  // namespace zarn::dorvi
