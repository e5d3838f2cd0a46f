// A library loaded while the registry cannot give the data folder: loading
// succeeds, GetNasList fails with the registry's code until the folder can
// be read, and then keeps that folder. LATE_REGISTRY_FILE is the registry
// file named by ZARN_REGISTRY_FILE, absent when the process starts.

#include <dorvi/nas.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dorvi/test_support.h"

namespace zarn::dorvi {
namespace {

namespace fs = std::filesystem;

// Removes the registry file at the end, so the next run starts without it.
struct RemovedAtEnd {
    ~RemovedAtEnd() {
        std::error_code ignored;
        fs::remove(LATE_REGISTRY_FILE, ignored);
    }
};

TEST(LateRegistryTest, GetNasListWaitsForTheDataFolder) {
    const RemovedAtEnd cleanup;
    ASSERT_FALSE(fs::exists(LATE_REGISTRY_FILE)) << "left over from an earlier run; run again";

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            GetNasList();
            FAIL() << "no exception";
        } catch (const WindowsApiException& e) {
            EXPECT_EQ(e.errorCode, 2);
        }
    }

    const testing::TempFolder data;
    testing::WriteFile(data.path / "NasInfoList.xml",
                       "<NasInfo><NasList><Nas><ModelName>late</ModelName>"
                       "<InternalModelName>i</InternalModelName><Firmware>f</Firmware>"
                       "<ControllerList><Controller><SerialNumber>L1</SerialNumber></Controller>"
                       "</ControllerList><MasterIP>127.0.0.1</MasterIP><Port>1</Port>"
                       "<HttpsEnabled>0</HttpsEnabled><Username>u</Username>"
                       "<Password>p</Password></Nas></NasList></NasInfo>");
    fs::create_directories(fs::path(LATE_REGISTRY_FILE).parent_path());
    testing::WriteFile(LATE_REGISTRY_FILE,
                       "Windows Registry Editor Version 5.00\n\n"
                       "[HKEY_LOCAL_MACHINE\\SOFTWARE\\ZARN\\DORVI]\n"
                       "\"ProgramData\"=\"" +
                           data.path.string() + "\"\n");
    ASSERT_EQ(GetNasList().size(), 1u);
    EXPECT_EQ(Nas::Get("L1").ModelName, "late");

    fs::remove(LATE_REGISTRY_FILE);  // the folder, once read, stays fixed
    EXPECT_EQ(GetNasList().front().ModelName, "late");
}

}  // namespace
}  // namespace zarn::dorvi
