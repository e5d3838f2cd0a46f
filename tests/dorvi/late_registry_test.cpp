// A library loaded while the registry cannot give the data folder: loading
// succeeds, GetNasList fails with the registry's code until the folder can
// be read, and then keeps that folder. On Windows the folder is one of the
// system's temporary folder, named with its drive and backslashes.

#include <dorvi/nas.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "dorvi/product_key.h"
#include "dorvi/test_support.h"

namespace zarn::dorvi {
namespace {

TEST(LateRegistryTest, GetNasListWaitsForTheDataFolder) {
    testing::ProductKey key;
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
    key.SetString("ProgramData", data.path.string());
    ASSERT_EQ(GetNasList().size(), 1u);
    EXPECT_EQ(Nas::Get("L1").ModelName, "late");

    key.RemoveKey();  // the folder, once read, stays fixed
    EXPECT_EQ(GetNasList().front().ModelName, "late");
}

}  // namespace
}  // namespace zarn::dorvi
