// The process-wide inventory of the shared library, read from the data
// folder that the registry file names (tests/dorvi/data/inventory).

#include <dorvi/nas.h>

#include <string>

#include <gtest/gtest.h>

namespace zarn::dorvi {
namespace {

TEST(NasListTest, ReadsTheInventoryOfTheDataFolder) {
    const std::list<Nas>& inventory = GetNasList();
    ASSERT_EQ(inventory.size(), 3u);
    const Nas& second = *std::next(inventory.begin());
    EXPECT_EQ(second.ModelName, "ES-2486");
    EXPECT_EQ(second.SerialNumber, "CD7654321");
    EXPECT_EQ(second.connectionInfo.MasterIP, "nas-b.invalid");
    EXPECT_EQ(second.connectionInfo.Port, 443u);
    EXPECT_TRUE(second.connectionInfo.HttpsEnabled);
    EXPECT_EQ(&GetNasList(), &inventory);  // unchanged file: the same records
}

TEST(NasListTest, GetFindsTheFirstNasWithExactlyThatSerialNumber) {
    EXPECT_EQ(Nas::Get("AB1234567").ModelName, "ZN-1600");
    EXPECT_EQ(&Nas::Get("AB1234567"), &GetNasList().front());
    for (const std::string serial : {"ab1234567", "AB1234567A", "AB123456", ""}) {
        try {
            Nas::Get(serial);
            ADD_FAILURE() << serial << ": no exception";
        } catch (const Exception& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Cannot find any NAS with the serial number = " + serial);
        }
    }
}

}  // namespace
}  // namespace zarn::dorvi
